#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AudioFile.h"

class QAbstractItemView;

namespace wavoria {

class CAudioDataRecord;
class CSoundPlayer;
struct Options;

// What preview playback needs from the application.
class IPlaybackHost {
public:
    virtual ~IPlaybackHost() = default;
    // How much of a file a preview plays, in milliseconds (the AudioMs option).
    virtual int AudioMs() const = 0;
    // The working folder that holds the preview file.
    virtual std::string DumpDir() const = 0;
    // Green (0, 255, 0) while a preview plays; the menu colour otherwise.
    virtual void SetStatusBarGreen(bool green) = 0;
    // The application's sound player, shared by every list's playback and
    // outliving them. None (the default): previews are made but not heard.
    virtual CSoundPlayer* SoundPlayer() { return nullptr; }
    // The factor the preview of record plays at (the level, the loudness
    // matched: PreviewGain); applied by the player, never written into the
    // preview file.
    virtual double PreviewGain(const CAudioDataRecord&) const { return 1.0; }
    // True: a preview plays the whole file rather than its first AudioMs.
    virtual bool PlayWholeFile() const { return false; }
    // A preview of the record's sound was handed to the player (a playhead
    // may follow it).
    virtual void PreviewStarted(const CAudioDataRecord&) {}
};

// How sounds reach the speakers: the host's sound player, unless replaced
// (tests listen here instead). An empty function plays nothing.
struct SoundOutput {
    std::function<bool(const std::string& path)> PlayFile;
    std::function<bool(const void* bytes, std::size_t size)> PlayMemory;
    // Frames start to end of a file (end < 0: to its end), read as they
    // play (CSoundPlayer::PlayFileFrames).
    std::function<bool(const std::string& path, std::int64_t start, std::int64_t end)> PlayFrames = {};
    // The frame heard now, or -1 (CSoundPlayer::HeardFrame).
    std::function<std::int64_t()> HeardFrame = {};

    // Plays through player, which must outlive the output; none: nothing plays.
    static SoundOutput FromPlayer(CSoundPlayer* player);
};

// Plays previews of one list's rows: a click plays one row, Space the
// selected rows one after another, and, once FollowKeyboard is on, a key
// that moves the selection the row it comes to rest on. A preview is the
// first AudioMs milliseconds of the row's file, written to DumpDir/temp.wav
// and played asynchronously (or, when the host says so, the whole file,
// read by the player as it plays and not written); a timer of the preview's length plus a pause
// restores the status bar and moves a played list on. The list's model gives
// each row's record (RecordRole).
class CWavoriaPlayback : public QObject {
    Q_OBJECT

public:
    static constexpr unsigned PreviewTimer = 7445;  // the number of the preview timer
    static constexpr int PauseMs = 250;             // added to each preview's length
    static constexpr const char* PreviewFileName = "temp.wav";
    static constexpr std::size_t KeptPreviewSamples = std::size_t{1} << 20;  // 8 MB of doubles

    // Plays through the host's sound player, which is asked for here, once;
    // the host outlives the playback.
    CWavoriaPlayback(QAbstractItemView* list, IPlaybackHost* host, QObject* parent = nullptr);
    ~CWavoriaPlayback() override;

    // Stops the current preview, then plays the row's; -1 only stops. A row
    // the list no longer has plays nothing and ends a played list.
    void PlayRow(int row);
    // Stops the preview, its timer and the green status bar. A played list
    // is only interrupted: it keeps its place, and with its timer gone it
    // does not move on until something plays or ends it.
    void StopPlayback();
    // Plays the selected rows of List() in ascending order, one after
    // another; with none selected, plays nothing and ends a played list.
    void PlaySelection();
    // Plays the played list's entry at ListPosition(), or ends the list.
    void PlayNextInList();
    // Esc: stops the preview and ends a played list.
    void StopList();
    // Space: ends a played list (playing or interrupted), or else plays the
    // selection as PlaySelection does.
    void PlayOrStopSelection();
    // Writes the preview of the file and plays it; 1 when it plays.
    int PlayPreview(const std::string& path);
    // A timer with the given number has fired; only LastTimerNumber() is
    // ours. It restores the status bar and moves a played list on.
    void OnTimer(unsigned timerNumber);

    // Whether a list of rows is being played, including one interrupted by
    // StopPlayback that nothing has ended yet.
    bool ListPlaying() const { return listActive_; }
    // The entry of ListedRows() being played; one past the last once a list
    // ran out; -1 before any list.
    int ListPosition() const { return listIndex_; }
    // The rows of the last played list, taken from the selection when it
    // started; later changes to the list do not change them.
    const std::vector<int>& ListedRows() const { return listRows_; }

    // Up, Down, Page Up, Page Down, Home and End on List() play the row the
    // key moved the selection to, whenever options() has PlaybkOnMove and
    // PlaybkOnClick on (no options: never). The list moves first, as
    // without this; a key that leaves the current row where it was, or moves
    // it to a row that is not selected (Ctrl), plays nothing.
    void FollowKeyboard(std::function<const Options*()> options);
    static bool IsMoveKey(int key);
    // Plays the row a key moved to, as a click would, and ends a played
    // list. Keys faster than the previews are coalesced: a row reached less
    // than MoveFrameMs after the last preview was handed to the player waits
    // for the rest of that frame, and only the latest row reached meanwhile
    // plays then, if it is still selected. So at most one preview starts
    // per frame, and the first key after a pause plays at once.
    void PlayMovedRow(int row);
    static constexpr int MoveFrameMs = 16;
    bool MovePending() const { return moveFrame_.isActive(); }
    // Replaces the clock that times the frames of key moves (milliseconds,
    // steady), so that tests may stop it and make a burst of keys fall into
    // one frame; an empty function restores the steady clock.
    void SetMoveClock(std::function<std::int64_t()> clock);

    // DumpDir + "/" + "temp.wav"
    std::string PreviewPath() const;
    void SetSoundOutput(SoundOutput output) { sound_ = std::move(output); }
    const QTimer& Timer() const { return timer_; }
    // The number of the last preview timer set (always PreviewTimer); 0
    // before the first preview.
    unsigned LastTimerNumber() const { return timerId_; }
    // The list whose rows play; not owned.
    QAbstractItemView* List() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlayPendingMove();

    QAbstractItemView* list_;  // not owned
    IPlaybackHost* host_;      // not owned
    unsigned timerId_ = 0;
    int listIndex_ = -1;
    bool listActive_ = false;
    std::vector<int> listRows_;
    SoundOutput sound_;
    // The samples of the last preview, kept so that the next click reuses the
    // pages instead of faulting in megabytes afresh; trimmed after an outlier.
    AudioData preview_;
    QTimer timer_;
    std::function<const Options*()> moveOptions_;
    QElapsedTimer steady_;
    std::function<std::int64_t()> moveClock_;
    std::int64_t previewDoneMs_ = 0;     // moveClock_ when the last preview was handed over
    bool previewDone_ = false;           // there was one
    QTimer moveFrame_;                   // a coalesced key move waits here
    QPersistentModelIndex pendingMove_;  // the row it plays
};

}  // namespace wavoria
