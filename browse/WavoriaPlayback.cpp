#include "browse/WavoriaPlayback.h"

#include <QAbstractItemView>
#include <algorithm>

#include "browse/AudioRowsModel.h"
#include "browse/ListHelpers.h"
#include "browse/SoundPlayer.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "resources/SilentWave.h"

namespace wavoria {

SoundOutput SoundOutput::FromPlayer(CSoundPlayer* player)
{
    if (!player) return {};
    return {[player](const std::string& path) { return player->PlayFile(path); },
            [player](const void* bytes, std::size_t size) { return player->PlayMemory(bytes, size); }};
}

CWavoriaPlayback::CWavoriaPlayback(QAbstractItemView* list, IPlaybackHost* host, QObject* parent)
    : QObject(parent), List(list), host_(host), sound_(SoundOutput::FromPlayer(host->SoundPlayer()))
{
    // Killed when it fires (or when playback stops), so it fires at most once
    // per preview.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(PreviewTimer); });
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
    const CAudioDataRecord* record = List && List->model() ? RecordOf(List->model()->index(row, 0)) : nullptr;
    if (!record) {
        ListActive = 0;
        return;
    }

    const int audioMs = host_->AudioMs();
    TimerId = PreviewTimer;
    timer_.start(std::max(0, std::min(record->Info.LengthMs, audioMs) + PauseMs));
    host_->SetStatusBarGreen(true);
    PlayPreview(record->Path);
}

int CWavoriaPlayback::PlayPreview(const std::string& path)
{
    AudioData data;
    if (!ReadAudio(path, host_->AudioMs(), data.Info, data)) return 0;
    const std::string preview = PreviewPath();
    if (!WriteWave(preview, data.Info, data)) return 0;
    data.Release();
    return sound_.PlayFile && sound_.PlayFile(preview) ? 1 : 0;
}

void CWavoriaPlayback::StopPlayback()
{
    timer_.stop();
    host_->SetStatusBarGreen(false);
    const auto& silence = SilentWave();
    if (sound_.PlayMemory) sound_.PlayMemory(silence.data(), silence.size());
}

void CWavoriaPlayback::PlaySelection()
{
    if (List) {
        GetSelectedRows(*List, ListRows);
    } else {
        ListRows.clear();
    }
    if (ListRows.empty()) {
        ListActive = 0;
        return;
    }
    ListActive = 1;
    ListIndex = 0;
    PlayNextInList();
}

void CWavoriaPlayback::PlayNextInList()
{
    if (!ListActive) return;
    if (ListIndex < 0 || ListIndex >= static_cast<int>(ListRows.size())) {
        ListActive = 0;
        return;
    }
    PlayRow(ListRows[static_cast<std::size_t>(ListIndex)]);
}

void CWavoriaPlayback::OnTimer(unsigned timerNumber)
{
    if (timerNumber != TimerId) return;
    timer_.stop();
    host_->SetStatusBarGreen(false);
    if (ListActive == 1) {
        ++ListIndex;
        PlayNextInList();
    }
}

}  // namespace wavoria
