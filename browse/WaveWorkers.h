#pragma once

#include <QEvent>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

class QPainter;
class QWidget;

namespace wavoria {

class CAudioDataRecord;

// At most this many pictures are being made (queued or drawn) at once,
// across all lists together.
constexpr int MaxWaveWorkers = 64;

// Sent to the list that asked for a picture once the picture is stored in
// its record. Row() is the row that was painted when the picture was asked
// for.
class WavePictureReadyEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + 0x316);

    explicit WavePictureReadyEvent(int row) : QEvent(EventType), row_(row) {}
    int Row() const { return row_; }

private:
    int row_;
};

// GUI thread only. Asks for the record's waveform picture, made from the
// first limitMs milliseconds of its file. The record gets its picture at once
// (black until the drawing arrives), so it never gets a second worker.
// Returns 1 when the job was registered, 1 without doing anything when
// limitMs is 0, and 0 when the record already has a picture, when
// MaxWaveWorkers jobs are registered, or when the record is not owned by a
// RecordPtr. When the picture is stored, owner (if it still exists) receives
// a WavePictureReadyEvent with row. Only cellRect's height is used: it
// centres failure texts in the picture.
int StartWaveWorker(CAudioDataRecord& record, QWidget* owner, int row, const QRect& cellRect, int limitMs);

// GUI thread only. Forgets every registered job: queued ones never run, the
// results of running ones are thrown away, and no event is sent for any.
void DestroyAllWaveWorkers();

// GUI thread only. True while a job for the record is registered: its
// picture exists but is not drawn yet.
bool IsWavePictureBeingDrawn(const CAudioDataRecord& record);

// Number of registered jobs.
int RegisteredWaveWorkerCount();

// Stops and joins the worker threads (a thread busy with a file finishes that
// one file first) and forgets every job. Runs by itself when the application
// quits or its object is destroyed; the threads start again on the next
// StartWaveWorker.
void ShutdownWaveWorkers();

// Draws text in red (255, 0, 0) at x and vertically centred on cell:
// y + cell height / 2 - text height / 2 in integer arithmetic. transparent
// switches the background mode to transparent for the drawing; pen and
// background mode are as before afterwards.
void DrawCellMessage(QPainter& p, int x, int y, const QString& text, const QRect& cell, bool transparent);

// Seams for tests. While paused, the worker threads take no new job (a job
// already taken runs on). The hook, when set, runs on a worker thread at the
// start of every job with the file's path.
void SetWaveWorkersPausedForTest(bool paused);
void SetWaveWorkerHookForTest(std::function<void(const std::string& path)> hook);

}  // namespace wavoria
