#include "browse/WavoriaPlayback.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>
#include <utility>

#include "browse/AudioRowsModel.h"
#include "browse/ListHelpers.h"
#include "browse/SoundPlayer.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "core/Options.h"
#include "resources/SilentWave.h"

namespace wavoria {

SoundOutput SoundOutput::FromPlayer(CSoundPlayer* player)
{
    if (!player) return {};
    return {[player](const std::string& path) { return player->PlayFile(path); },
            [player](const void* bytes, std::size_t size) { return player->PlayMemory(bytes, size); },
            [player](const std::string& path, std::int64_t start, std::int64_t end) {
                return player->PlayFileFrames(path, start, end);
            },
            [player] { return player->HeardFrame(); }};
}

CWavoriaPlayback::CWavoriaPlayback(QAbstractItemView* list, IPlaybackHost* host, QObject* parent)
    : QObject(parent), list_(list), host_(host), sound_(SoundOutput::FromPlayer(host->SoundPlayer()))
{
    // Killed when it fires (or when playback stops), so it fires at most once
    // per preview.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(PreviewTimer); });
    moveFrame_.setSingleShot(true);
    moveFrame_.setTimerType(Qt::PreciseTimer);
    connect(&moveFrame_, &QTimer::timeout, this, [this] { PlayPendingMove(); });
    steady_.start();
    SetMoveClock({});
}

void CWavoriaPlayback::SetMoveClock(std::function<std::int64_t()> clock)
{
    if (!clock) clock = [this] { return static_cast<std::int64_t>(steady_.elapsed()); };
    moveClock_ = std::move(clock);
}

CWavoriaPlayback::~CWavoriaPlayback() = default;

std::string CWavoriaPlayback::PreviewPath() const
{
    return host_->DumpDir() + "/" + PreviewFileName;
}

void CWavoriaPlayback::PlayRow(int row)
{
    StopPlayback();
    if (row < 0) return;

    // The list may have been refilled since a played list took its rows.
    const CAudioDataRecord* record = list_ && list_->model() ? RecordOf(list_->model()->index(row, 0)) : nullptr;
    if (!record) {
        listActive_ = false;
        return;
    }

    const bool whole = host_->PlayWholeFile();
    const int playedMs = whole ? record->Info.LengthMs : std::min(record->Info.LengthMs, host_->AudioMs());
    timerId_ = PreviewTimer;
    timer_.start(std::max(0, playedMs + PauseMs));
    host_->SetStatusBarGreen(true);
    if (CSoundPlayer* player = host_->SoundPlayer()) player->SetGain(static_cast<float>(host_->PreviewGain(*record)));
    if (whole) {
        if (sound_.PlayFrames) sound_.PlayFrames(record->Path, 0, -1);
    } else {
        PlayPreview(record->Path);
    }
    host_->PreviewStarted(*record);
    previewDoneMs_ = moveClock_();
    previewDone_ = true;
}

int CWavoriaPlayback::PlayPreview(const std::string& path)
{
    AudioData& data = preview_;
    const std::string preview = PreviewPath();
    const bool written = ReadAudio(path, host_->AudioMs(), data.Info, data) && WriteWave(preview, data.Info, data);
    // A preview of a whole long file (no time limit) must not pin its
    // samples until the next click.
    if (data.Samples.capacity() > KeptPreviewSamples) data.Release();
    if (!written) return 0;
    return sound_.PlayFile && sound_.PlayFile(preview) ? 1 : 0;
}

void CWavoriaPlayback::StopPlayback()
{
    moveFrame_.stop();
    pendingMove_ = QPersistentModelIndex();
    timer_.stop();
    host_->SetStatusBarGreen(false);
    const auto& silence = SilentWave();
    if (sound_.PlayMemory) sound_.PlayMemory(silence.data(), silence.size());
}

void CWavoriaPlayback::PlaySelection()
{
    if (list_) {
        GetSelectedRows(*list_, listRows_);
    } else {
        listRows_.clear();
    }
    if (listRows_.empty()) {
        listActive_ = false;
        return;
    }
    listActive_ = true;
    listIndex_ = 0;
    PlayNextInList();
}

void CWavoriaPlayback::PlayNextInList()
{
    if (!listActive_) return;
    if (listIndex_ < 0 || listIndex_ >= static_cast<int>(listRows_.size())) {
        listActive_ = false;
        return;
    }
    PlayRow(listRows_[static_cast<std::size_t>(listIndex_)]);
}

void CWavoriaPlayback::StopList()
{
    StopPlayback();
    listActive_ = false;
}

void CWavoriaPlayback::PlayOrStopSelection()
{
    if (listActive_) {
        StopList();
    } else {
        PlaySelection();
    }
}

void CWavoriaPlayback::OnTimer(unsigned timerNumber)
{
    if (timerNumber != timerId_) return;
    timer_.stop();
    host_->SetStatusBarGreen(false);
    if (listActive_) {
        ++listIndex_;
        PlayNextInList();
    }
}

void CWavoriaPlayback::FollowKeyboard(std::function<const Options*()> options)
{
    moveOptions_ = std::move(options);
    if (list_) list_->installEventFilter(this);
}

bool CWavoriaPlayback::IsMoveKey(int key)
{
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

bool CWavoriaPlayback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_ || event->type() != QEvent::KeyPress || !list_->selectionModel()) return false;
    if (!IsMoveKey(static_cast<QKeyEvent*>(event)->key())) return false;
    const Options* options = moveOptions_ ? moveOptions_() : nullptr;
    if (!options || options->PlaybkOnMove == 0 || options->PlaybkOnClick == 0) return false;

    // The list handles the key here rather than after the filter, so that
    // where it moved is known. Whether the key was used stays in the event:
    // an unused one still goes on to the list's parents.
    const int before = list_->currentIndex().row();
    static_cast<QObject*>(list_)->event(event);
    const QModelIndex now = list_->currentIndex();
    if (now.isValid() && now.row() != before && list_->selectionModel()->isRowSelected(now.row(), now.parent()))
        PlayMovedRow(now.row());
    return true;
}

void CWavoriaPlayback::PlayMovedRow(int row)
{
    // Walking away from a played list ends it, even while the new row waits.
    listActive_ = false;
    if (!list_ || !list_->model()) return;
    pendingMove_ = QPersistentModelIndex(list_->model()->index(row, 0));
    // Measured from when the last preview was handed over, not from when it
    // started, so keys that queued up behind a slow preview are coalesced too.
    const std::int64_t since = previewDone_ ? moveClock_() - previewDoneMs_ : MoveFrameMs;
    if (since >= MoveFrameMs) {
        PlayPendingMove();
    } else if (!moveFrame_.isActive()) {
        moveFrame_.start(static_cast<int>(std::clamp<std::int64_t>(MoveFrameMs - since, 1, MoveFrameMs)));
    }
}

void CWavoriaPlayback::PlayPendingMove()
{
    moveFrame_.stop();
    const QPersistentModelIndex row = std::exchange(pendingMove_, QPersistentModelIndex());
    // The rows may have been refilled, or the row deselected, while it waited.
    if (!row.isValid() || !list_ || !list_->selectionModel() ||
        !list_->selectionModel()->isRowSelected(row.row(), row.parent()))
        return;
    PlayRow(row.row());
}

}  // namespace wavoria
