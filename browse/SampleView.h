#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "browse/WavoriaPlayback.h"
#include "core/WaveOverview.h"

class QMenu;
class QScrollBar;

namespace wavoria {

class CAudioDataRecord;
class ThreadWake;

// What the sample view asks of the application. Everything may be missing:
// without Playback nothing plays and no region is dragged out, without
// AskSavePath "Save region as..." does nothing.
struct SampleViewServices {
    // The player, the gain, how long a click plays (AudioMs, PlayWholeFile)
    // and the dump folder; outlives the view.
    IPlaybackHost* Playback = nullptr;
    // "Save region as...": the path the user chose for a file first named
    // suggested, or empty when cancelled.
    std::function<std::string(const std::string& suggested)> AskSavePath;
    // Tells the user something (a region that could not be written).
    std::function<void(const QString&)> Status;
    // The view is about to play: previews of the lists stop and a played
    // list ends.
    std::function<void()> StopOtherPlayback;
};

// The selected sound over the whole width of the pane: a time ruler above
// one lane per channel, and a playhead while the sound plays. It is zoomed
// around a point (Ctrl+wheel, ZoomIn and ZoomOut, ZoomWhole) and scrolled
// sideways (the wheel, the scroll bar, Left and Right). A click plays from
// that point; a drag selects a region, which plays on release (looped with
// the loop option) and is dragged out as a WAV file written to the dump
// folder ("<name> <start>-<end>.wav"); Esc clears it.
//
// The sound is drawn from its overview (WaveOverview), made on the view's
// own thread when a sound is shown; finer than the overview's blocks the few
// frames shown are read from the file. The thread is owned by the view and
// joined before the view goes; it touches nothing but its request and its
// result, both guarded by the view's lock, and wakes the view through a
// ThreadWake, which outlives it.
class CSampleView : public QWidget {
    Q_OBJECT

public:
    enum class State {
        Empty,       // no sound chosen
        Reading,     // the overview is being made
        Unreadable,  // "could not open audio"
        Shown
    };
    static constexpr double MaxPixelsPerFrame = 16;  // the deepest zoom
    static constexpr double ZoomStep = 2;            // one key or wheel step
    static constexpr int MinRegionMs = 1;            // a shorter region plays nothing

    explicit CSampleView(QWidget* parent = nullptr);
    ~CSampleView() override;

    // The services; the sound goes to their player unless SetSoundOutput
    // replaces it afterwards (tests listen there).
    void SetServices(SampleViewServices services);
    void SetSoundOutput(SoundOutput output) { sound_ = std::move(output); }
    // Shows the record's sound, zoomed out to the whole of it, no region
    // chosen; none shows nothing. The same file again keeps the view as it is.
    void ShowSound(const CAudioDataRecord* record);
    // A list's preview began playing the record's sound from its start: the
    // playhead follows it when the view shows that sound.
    void PreviewStarted(const CAudioDataRecord& record);

    void ZoomIn();
    void ZoomOut();
    void ZoomWhole();
    // Zooms by factor (above 1: in) keeping the frame under x where it is.
    void ZoomAround(double factor, int x);
    // Scrolls by pixels (positive: later in the sound).
    void ScrollBy(int pixels);
    void ClearRegion();
    // Sets the region, clipped to the sound (tests and the mouse).
    void SetRegion(std::int64_t start, std::int64_t end);

    // Plays from frame on, as a click there does.
    void PlayFrom(std::int64_t frame);
    // Plays the region (looped with the loop option); one shorter than
    // MinRegionMs plays nothing. False when nothing was played.
    bool PlayRegion();
    // Writes the region as a WAV into dir, named RegionFileName; its path,
    // or empty with error set.
    std::string WriteRegionInto(const std::string& dir, std::string& error) const;
    // "Save region as...": asks where, then writes; false when cancelled or
    // not written (the status says why).
    bool SaveRegionAs();

    State ShownState() const { return state_; }
    const std::string& Path() const { return path_; }
    std::int64_t Frames() const { return overview_.Frames; }
    int SampleRate() const { return overview_.SampleRate; }
    double FirstFrame() const { return first_; }
    double FramesPerPixel() const { return perPixel_; }
    bool HasRegion() const { return regionEnd_ > regionStart_; }
    std::int64_t RegionStart() const { return regionStart_; }
    std::int64_t RegionEnd() const { return regionEnd_; }
    // Where the playhead is drawn, or -1.
    std::int64_t PlayheadFrame() const { return playhead_; }
    // The waveform's lanes (below the ruler, above the scroll bar).
    QRect WaveRect() const;
    int XOfFrame(double frame) const;
    double FrameAtX(int x) const;
    // The context menu, made on first use ("Save region as...").
    QMenu* ContextMenu();
    QScrollBar* ScrollBar() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Request {
        std::string Path;
        std::uint64_t Number = 0;
    };
    void RunWorker();
    void TakeOverview();
    void SetView(double first, double perPixel);
    void ShowScrollBar();
    void DrawWave();
    void DrawRuler(QPainter& p, const QRect& ruler) const;
    void StartPlayhead();
    void MovePlayhead();
    bool Play(std::int64_t start, std::int64_t end);
    bool RegionTooShort() const;
    double WholePerPixel() const;
    double ClampPerPixel(double perPixel) const;
    std::int64_t FramesOfMs(std::int64_t ms) const;
    void DragRegionOut();
    // RegionFileName of the region, its times in whole milliseconds.
    std::string RegionName() const;

    SampleViewServices services_;
    SoundOutput sound_;
    State state_ = State::Empty;
    std::string path_;
    std::string stem_;                              // the file's name without its extension
    std::weak_ptr<const CAudioDataRecord> record_;  // for its preview gain
    WaveOverview overview_;
    double first_ = 0;     // frame at the left edge of the lanes
    double perPixel_ = 1;  // frames per pixel
    std::int64_t regionStart_ = 0;
    std::int64_t regionEnd_ = 0;
    std::int64_t playhead_ = -1;
    bool playing_ = false;  // the player plays playingPath_, as the view or a preview started it
    std::string playingPath_;
    QTimer playheadTimer_;
    QImage wave_;  // the lanes as last drawn
    bool waveValid_ = false;
    QScrollBar* scroll_;
    QMenu* menu_ = nullptr;

    // The mouse: a press, then a click, a region being drawn, or a region dragged out.
    enum class Gesture { None, Pressed, Selecting, PressedInRegion };
    Gesture gesture_ = Gesture::None;
    QPoint pressAt_;
    std::int64_t pressFrame_ = 0;

    // Shared with the worker, under lock_.
    std::mutex lock_;
    std::condition_variable wake_;
    Request wanted_;          // the overview asked for
    std::uint64_t made_ = 0;  // the number of the overview in result_
    bool resultOk_ = false;
    WaveOverview result_;
    std::atomic<bool> cancel_{false};  // the wanted overview changed or the view goes
    bool quit_ = false;
    std::uint64_t requests_ = 0;                // GUI thread only
    std::unique_ptr<ThreadWake> overviewMade_;  // the worker's way to the GUI thread
    std::thread worker_;                        // declared last: started after the rest is there
};

}  // namespace wavoria
