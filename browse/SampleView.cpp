/*
 * Shows one sound as a waveform under a time ruler, with zoom, scrolling, playback and a region
 * that can be saved or dragged out as a file. ShowSound leaves a numbered request for the view's
 * worker thread, which builds the overview and wakes TakeOverview to install it; both threads
 * exchange these under lock_. Zooming and scrolling go through SetView, which keeps first_ and
 * perPixel_ in range and marks the cached picture wave_ stale. paintEvent redraws that picture
 * only when needed and lays region and playhead over it.
 */
#include "browse/SampleView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "browse/FileDrag.h"
#include "browse/SoundPlayer.h"
#include "browse/ThreadWake.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioRecords.h"
#include "core/RegionFile.h"

namespace wavoria {

namespace {

constexpr int PlayheadMs = 30;     // how often the playhead moves
constexpr int MinLaneHeight = 12;  // lower lanes: the channels share one
constexpr int ScrollSteps = 10;    // a wheel step or an arrow key scrolls a tenth of the view

// The ruler's steps in seconds: the first that leaves room for a label.
constexpr double RulerSteps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5, 1,
                                 2,      5,      10,     15,    30,    60,    120,  300,  600,  900, 1800, 3600};

// A time of the ruler: "12.5 s" below a minute, "1:02.5" above; as many
// decimals as the step needs. QString::number ignores the locale.
QString RulerText(double seconds, double step, bool minutes)
{
    // The fewest decimals that show the step, at most four: 0.05 becomes 0.5, then 5, so two.
    // Comparing with 0.999 instead of 1 absorbs rounding in the product.
    int decimals = 0;
    while (decimals < 4 && step * std::pow(10.0, decimals) < 0.999) ++decimals;
    if (!minutes) return QString::number(seconds, 'f', decimals) + QStringLiteral(" s");
    const auto whole = static_cast<long long>(std::floor(seconds / 60));
    const double rest = seconds - 60.0 * static_cast<double>(whole);
    QString secs = QString::number(rest, 'f', decimals);
    if (rest < 10) secs.prepend(QLatin1Char('0'));
    return QString::number(whole) + QLatin1Char(':') + secs;
}

// Cuts the last extension only: a.b.wav gives a.b. A name whose only dot comes first, such as
// .wav, stays whole.
std::string StemOf(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

CSampleView::CSampleView(QWidget* parent) : QWidget(parent), scroll_(new QScrollBar(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("SampleView"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(60);
    setAttribute(Qt::WA_OpaquePaintEvent);
    scroll_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        // first_ may lie between two pixels; a value equal to its rounded position must not snap
        // it.
        if (std::lround(first_ / perPixel_) != value) SetView(value * perPixel_, perPixel_);
    });
    playheadTimer_.setInterval(PlayheadMs);
    connect(&playheadTimer_, &QTimer::timeout, this, [this] { MovePlayhead(); });
    // Made before the thread starts, because RunWorker posts to it.
    overviewMade_ = std::make_unique<ThreadWake>([this] { TakeOverview(); });
    worker_ = std::thread([this] { RunWorker(); });
}

CSampleView::~CSampleView()
{
    {
        // Set under the lock, so the worker cannot check quit_ and then start waiting past the
        // notification. The join must come before the members the worker uses are destroyed.
        std::lock_guard lock(lock_);
        quit_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void CSampleView::SetServices(SampleViewServices services)
{
    services_ = std::move(services);
    sound_ = SoundOutput::FromPlayer(services_.Playback ? services_.Playback->SoundPlayer() : nullptr);
}

// ---- the overview, made on the view's thread ---------------------------

void CSampleView::RunWorker()
{
    std::uint64_t done = 0;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(lock_);
            // Only the latest request counts: if 5, 6 and 7 arrive while 4 is being made, the
            // worker goes straight to 7.
            wake_.wait(lock, [&] { return quit_ || wanted_.Number != done; });
            if (quit_) return;
            request = wanted_;
            // Cleared in the same locked step that takes the request, so that a cancel ShowSound
            // sets for a later request is not wiped out.
            cancel_ = false;
        }
        done = request.Number;
        WaveOverview overview;
        const bool ok = MakeWaveOverview(request.Path, overview, &cancel_);
        {
            std::lock_guard lock(lock_);
            if (quit_) return;
            if (wanted_.Number != request.Number) continue;  // asked for another meanwhile
            result_ = std::move(overview);
            resultOk_ = ok;
            made_ = request.Number;
        }
        overviewMade_->Post();
    }
}

// Changes widget state, so it has to run on the GUI thread. state_ and overview_ are set before
// ZoomWhole, which works out its scale from the new frame count and shows the scroll bar only in
// state Shown.
void CSampleView::TakeOverview()
{
    bool ok;
    {
        std::lock_guard lock(lock_);
        // An overview of a sound no longer shown, or one already taken.
        if (made_ != requests_ || state_ != State::Reading) return;
        overview_ = std::move(result_);
        result_ = {};
        ok = resultOk_;
    }
    state_ = ok ? State::Shown : State::Unreadable;
    // Makes SetView go on even if the new sound has the same first_ and perPixel_ as the old.
    waveValid_ = false;
    ZoomWhole();
    update();
}

void CSampleView::ShowSound(const CAudioDataRecord* record)
{
    const std::string path = record ? record->Path : std::string();
    // Refreshed even when the path is the same, since the caller may pass another record object
    // for it. shared_from_this needs a record owned by a shared_ptr and throws otherwise.
    if (record) record_ = std::static_pointer_cast<const CAudioDataRecord>(record->shared_from_this());
    if (path == path_ && state_ != State::Empty) return;
    if (!record) record_.reset();
    path_ = path;
    stem_ = record ? StemOf(record->Name) : std::string();
    overview_ = {};
    regionStart_ = regionEnd_ = 0;
    gesture_ = Gesture::None;
    first_ = 0;
    perPixel_ = 1;
    waveValid_ = false;
    // The playhead shows only what plays of this sound (a preview may have
    // started just before its row's sound came here).
    playhead_ = -1;
    playheadTimer_.stop();
    if (playing_ && playingPath_ == path_) StartPlayhead();
    ShowScrollBar();
    {
        std::lock_guard lock(lock_);
        // The new number and the cancel belong together: the number makes a result already under
        // way count as outdated, the cancel asks MakeWaveOverview to stop early.
        wanted_ = Request{path_, ++requests_};
        cancel_ = true;
    }
    state_ = path_.empty() ? State::Empty : State::Reading;
    // For an empty path an idle worker is not woken. If a busy one picks the request up anyway,
    // TakeOverview drops the result because state_ is Empty.
    if (!path_.empty()) wake_.notify_one();
    update();
}

void CSampleView::PreviewStarted(const CAudioDataRecord& record)
{
    // Kept even for a sound not on show, so that ShowSound can start the playhead if that sound is
    // chosen while it plays.
    playingPath_ = record.Path;
    playing_ = true;
    if (record.Path != path_) {
        playhead_ = -1;
        playheadTimer_.stop();
        update();
        return;
    }
    StartPlayhead();
}

// ---- zoom and scroll -----------------------------------------------------

double CSampleView::WholePerPixel() const
{
    const int width = std::max(1, WaveRect().width());
    return std::max(static_cast<double>(overview_.Frames), 1.0) / width;
}

double CSampleView::ClampPerPixel(double perPixel) const
{
    const double whole = WholePerPixel();
    // In a very short sound the whole view may already be finer than 1 / MaxPixelsPerFrame. The
    // lower bound then drops to whole, as std::clamp needs a lower bound not above the upper one.
    return std::clamp(perPixel, std::min(1.0 / MaxPixelsPerFrame, whole), whole);
}

void CSampleView::SetView(double first, double perPixel)
{
    perPixel = ClampPerPixel(perPixel);
    const double shown = perPixel * std::max(1, WaveRect().width());
    // The view does not run past the end: with 96000 frames and 800 pixels at 60 frames each,
    // 48000 are shown and first is at most 48000. A sound that fits starts at 0.
    first = std::clamp(first, 0.0, std::max(0.0, static_cast<double>(overview_.Frames) - shown));
    // A caller that needs a redraw at unchanged values clears waveValid_ first.
    if (first == first_ && perPixel == perPixel_ && waveValid_) return;
    first_ = first;
    perPixel_ = perPixel;
    waveValid_ = false;
    ShowScrollBar();
    update();
}

void CSampleView::ShowScrollBar()
{
    const double shownFrames = perPixel_ * std::max(1, WaveRect().width());
    // Half a frame of slack keeps rounding in perPixel_ from showing the bar for a whole view.
    const bool zoomed = state_ == State::Shown && shownFrames + 0.5 < static_cast<double>(overview_.Frames);
    if (zoomed != scroll_->isVisible()) {
        scroll_->setVisible(zoomed);
        waveValid_ = false;  // the lanes grew or shrank
    }
    scroll_->setGeometry(0, height() - scroll_->sizeHint().height(), width(), scroll_->sizeHint().height());
    if (!zoomed) return;
    // Without this, setRange and setValue would call back into SetView through valueChanged and
    // could round first_ to a whole pixel.
    const QSignalBlocker quiet(scroll_);
    const double totalPixels = static_cast<double>(overview_.Frames) / perPixel_;
    // The bar counts pixels at the current zoom, not frames: 96000 frames at 60 per pixel are 1600
    // pixels, so an 800-pixel view scrolls from 0 to 800. The cap of 2e9 keeps the value within an
    // int.
    scroll_->setRange(0, static_cast<int>(std::min(totalPixels - WaveRect().width(), 2e9)));
    scroll_->setPageStep(WaveRect().width());
    scroll_->setSingleStep(std::max(1, WaveRect().width() / ScrollSteps));
    scroll_->setValue(static_cast<int>(std::lround(first_ / perPixel_)));
}

void CSampleView::ZoomAround(double factor, int x)
{
    if (state_ != State::Shown || factor <= 0) return;
    const double anchor = FrameAtX(x);
    // Clamped here as well, because the new first frame has to be worked out with the scale that
    // will be used. With first_ 0 and 60 frames per pixel, x = 200 is frame 12000; factor 2 gives
    // 30 and a first frame of 12000 - 6000 = 6000, so frame 12000 stays at x = 200.
    const double perPixel = ClampPerPixel(perPixel_ / factor);
    SetView(anchor - (x - WaveRect().left()) * perPixel, perPixel);
}

// Keys zoom around the playhead while it shows, else the region's middle,
// else the middle of the view.
void CSampleView::ZoomIn()
{
    const QRect lanes = WaveRect();
    const auto shown = [&](int x) { return x >= lanes.left() && x <= lanes.right(); };
    const int playhead = XOfFrame(static_cast<double>(playhead_));
    const int region = XOfFrame(0.5 * static_cast<double>(regionStart_ + regionEnd_));
    int x = lanes.center().x();
    if (playhead_ >= 0 && shown(playhead)) {
        x = playhead;
    } else if (HasRegion() && shown(region)) {
        x = region;
    }
    ZoomAround(ZoomStep, x);
}

void CSampleView::ZoomOut()
{
    ZoomAround(1 / ZoomStep, WaveRect().center().x());
}

void CSampleView::ZoomWhole()
{
    SetView(0, WholePerPixel());
}

void CSampleView::ScrollBy(int pixels)
{
    SetView(first_ + pixels * perPixel_, perPixel_);
}

QRect CSampleView::WaveRect() const
{
    const int ruler = fontMetrics().height() + 6;
    // The bar takes height from the lanes only while visible, so showing or hiding it changes this
    // rectangle.
    const int bottom = scroll_->isVisible() ? scroll_->sizeHint().height() : 0;
    return QRect(0, ruler, width(), std::max(1, height() - ruler - bottom));
}

int CSampleView::XOfFrame(double frame) const
{
    // Floor, not truncation, so that a frame just left of the view gives -1 instead of 0: with
    // first_ 6000 and 30 frames per pixel, frame 5990 is at -0.33.
    return WaveRect().left() + static_cast<int>(std::floor((frame - first_) / perPixel_));
}

double CSampleView::FrameAtX(int x) const
{
    return first_ + (x - WaveRect().left()) * perPixel_;
}

// ---- the region and playing ---------------------------------------------

void CSampleView::ClearRegion()
{
    if (!HasRegion()) return;
    regionStart_ = regionEnd_ = 0;
    update();
}

void CSampleView::SetRegion(std::int64_t start, std::int64_t end)
{
    // A drag to the left arrives with start after end.
    if (start > end) std::swap(start, end);
    start = std::clamp<std::int64_t>(start, 0, overview_.Frames);
    end = std::clamp<std::int64_t>(end, 0, overview_.Frames);
    if (start == regionStart_ && end == regionEnd_) return;
    regionStart_ = start;
    regionEnd_ = end;
    update();
}

std::int64_t CSampleView::FramesOfMs(std::int64_t ms) const
{
    // Multiplied first to keep precision, then rounded down: 30 ms at 44100 Hz are 1323 frames, 1
    // ms is 44.
    return ms * overview_.SampleRate / 1000;
}

// Stops other playback and sets the gain before asking sound_ to play, and notes path and playing_
// before StartPlayhead, which reads both. An end of -1 means to the end of the file. Returns false
// if no sound is shown or playing fails.
bool CSampleView::Play(std::int64_t start, std::int64_t end)
{
    if (state_ != State::Shown || !sound_.PlayFrames) return false;
    if (services_.StopOtherPlayback) services_.StopOtherPlayback();
    CSoundPlayer* player = services_.Playback ? services_.Playback->SoundPlayer() : nullptr;
    // The view holds the record weakly; once it is gone the sound plays at gain 1.
    const auto record = record_.lock();
    if (player) player->SetGain(static_cast<float>(record ? services_.Playback->PreviewGain(*record) : 1.0));
    playingPath_ = path_;
    const bool played = sound_.PlayFrames(path_, start, end);
    playing_ = played;
    if (played) StartPlayhead();
    return played;
}

void CSampleView::PlayFrom(std::int64_t frame)
{
    // As long as a list's preview: AudioMs, or to the end of the file.
    IPlaybackHost* host = services_.Playback;
    if (!host) return;
    Play(frame, host->PlayWholeFile() ? -1 : frame + FramesOfMs(host->AudioMs()));
}

// Compares without dividing, so no fraction is lost: for one millisecond at 44100 Hz, 44 frames
// give 44000 < 44100 and are too short, 45 are enough.
bool CSampleView::RegionTooShort() const
{
    // Less than a millisecond is a slip of the mouse, not a sound.
    return !HasRegion() || (regionEnd_ - regionStart_) * 1000 < std::int64_t{overview_.SampleRate} * MinRegionMs;
}

bool CSampleView::PlayRegion()
{
    if (RegionTooShort()) return false;
    return Play(regionStart_, regionEnd_);
}

void CSampleView::StartPlayhead()
{
    if (!playheadTimer_.isActive()) playheadTimer_.start();
    MovePlayhead();
}

void CSampleView::MovePlayhead()
{
    // A negative frame means nothing is heard any more; it ends the playing state and the timer,
    // so the next start has to go through StartPlayhead.
    const std::int64_t heard = playing_ && sound_.HeardFrame ? sound_.HeardFrame() : -1;
    if (heard < 0) {
        playing_ = false;
        playheadTimer_.stop();
    }
    const std::int64_t now = playing_ && playingPath_ == path_ ? heard : -1;
    if (now == playhead_) return;
    playhead_ = now;
    // A zoomed view pages on with a playhead that runs off its right edge.
    if (playhead_ >= 0 && gesture_ == Gesture::None && scroll_->isVisible()) {
        const int x = XOfFrame(static_cast<double>(playhead_));
        // With lanes from 0 to 799 the view pages on for x from 800 to 1198 and then starts at the
        // playhead. A playhead further off, or left of the view, does not move it.
        if (x > WaveRect().right() && x < WaveRect().right() + WaveRect().width() / 2)
            SetView(static_cast<double>(playhead_), perPixel_);
    }
    update();
}

std::string CSampleView::RegionName() const
{
    const auto ms = [this](std::int64_t frame) {
        // Divides by SampleRate, which WriteRegionInto and SaveRegionAs check before. Frame 22050
        // at 44100 Hz becomes 500.
        return static_cast<std::int64_t>(std::llround(static_cast<double>(frame) * 1000.0 / overview_.SampleRate));
    };
    return RegionFileName(stem_, ms(regionStart_), ms(regionEnd_));
}

// Returns the written file's path, or an empty string with the reason in error. dir is not created
// here; DragRegionOut does that beforehand.
std::string CSampleView::WriteRegionInto(const std::string& dir, std::string& error) const
{
    error.clear();
    if (!HasRegion() || overview_.SampleRate <= 0) {
        error = "nothing to write";
        return {};
    }
    const std::string path = dir + "/" + RegionName();
    error = WriteRegion(path_, regionStart_, regionEnd_, path);
    return error.empty() ? path : std::string();
}

bool CSampleView::SaveRegionAs()
{
    if (!HasRegion() || !services_.AskSavePath || overview_.SampleRate <= 0) return false;
    const std::string chosen = services_.AskSavePath(RegionName());
    // An empty path ends the save without a status message, unlike a failed write.
    if (chosen.empty()) return false;
    const std::string error = WriteRegion(path_, regionStart_, regionEnd_, chosen);
    if (error.empty()) return true;
    if (services_.Status) services_.Status(QString::fromStdString(error));
    return false;
}

void CSampleView::DragRegionOut()
{
    const std::string dir = services_.Playback ? services_.Playback->DumpDir() : std::string();
    if (dir.empty()) return;
    QDir().mkpath(QString::fromStdString(dir));
    std::string error;
    const std::string file = WriteRegionInto(dir, error);
    if (file.empty()) {
        if (services_.Status) services_.Status(QString::fromStdString(error));
        return;
    }
    DragFilesOut(this, {file});
}

// ---- painting --------------------------------------------------------------

void CSampleView::DrawWave()
{
    const QRect rect = WaveRect();
    wave_ = QImage(rect.size(), QImage::Format_RGB32);
    wave_.fill(palette().color(QPalette::Base));
    // Set even if there is nothing to draw: the blank picture is then the valid one and is not
    // made again at every paint.
    waveValid_ = true;
    if (state_ != State::Shown || overview_.Empty()) return;
    const int columns = rect.width();
    std::vector<SamplePeak> peaks;
    ColumnPeaks(overview_, path_, first_, perPixel_, columns, peaks);

    const int channels = overview_.Channels;
    // A stereo sound in 20 pixels would get 10 per lane, under the 12 required, so both channels
    // are merged into one.
    const bool shared = rect.height() / channels < MinLaneHeight;  // one lane for all
    const int lanes = shared ? 1 : channels;
    QPainter p(&wave_);
    const QColor line = palette().color(QPalette::Mid);
    const QColor ink = palette().color(QPalette::Highlight).darker(120);
    std::vector<SamplePeak> column(static_cast<std::size_t>(lanes));
    std::vector<int> lastY(static_cast<std::size_t>(lanes), -1);
    for (int lane = 0; lane < lanes; ++lane) {
        // Multiplying before dividing makes the lanes meet without gaps: 101 pixels in two lanes
        // give 0 to 50 and 50 to 101.
        const int top = rect.height() * lane / lanes;
        const int bottom = rect.height() * (lane + 1) / lanes;
        p.setPen(line);
        p.drawLine(0, (top + bottom) / 2, columns, (top + bottom) / 2);
        if (lane > 0) p.drawLine(0, top, columns, top);
    }
    p.setPen(ink);
    const bool fine = perPixel_ < 1;  // samples apart: joined by lines
    for (int x = 0; x < columns; ++x) {
        std::fill(column.begin(), column.end(), SamplePeak{});
        for (int c = 0; c < channels; ++c) {
            const SamplePeak& peak =
                peaks[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            if (peak.Empty()) continue;
            SamplePeak& to = column[shared ? 0 : static_cast<std::size_t>(c)];
            to.Min = std::min(to.Min, peak.Min);
            to.Max = std::max(to.Max, peak.Max);
        }
        for (int lane = 0; lane < lanes; ++lane) {
            const SamplePeak& peak = column[static_cast<std::size_t>(lane)];
            int& last = lastY[static_cast<std::size_t>(lane)];
            if (peak.Empty()) {
                last = -1;
                continue;
            }
            const int top = rect.height() * lane / lanes;
            const int bottom = rect.height() * (lane + 1) / lanes;
            // Keeps full scale inside the lane: for 0 to 100, mid is 49.5 and half 49, so 1.0
            // lands on row 1 and -1.0 on row 99.
            const double mid = 0.5 * (top + bottom - 1);
            const double half = 0.5 * (bottom - top - 2);
            const auto y = [&](float v) {
                return static_cast<int>(std::lround(mid - half * std::clamp(static_cast<double>(v), -1.0, 1.0)));
            };
            const int yMax = y(peak.Max);
            const int yMin = y(peak.Min);
            if (fine && last >= 0) {
                p.drawLine(x - 1, last, x, yMax);
            } else {
                p.drawLine(x, yMax, x, yMin);
            }
            last = yMax;
        }
    }
}

void CSampleView::DrawRuler(QPainter& p, const QRect& ruler) const
{
    p.fillRect(ruler, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(ruler.bottomLeft(), ruler.bottomRight());
    if (state_ != State::Shown || overview_.SampleRate <= 0) return;
    const double rate = overview_.SampleRate;
    // Decided by the whole length, not the visible part, so labels keep their form while
    // scrolling.
    const bool minutes = static_cast<double>(overview_.Frames) / rate >= 60;
    const QFontMetrics metrics = fontMetrics();
    const int room =
        metrics.horizontalAdvance(minutes ? QStringLiteral("00:00.0000") : QStringLiteral("00.0000 s")) + 12;
    const double secondsPerPixel = perPixel_ / rate;
    // Falls back to the longest step if none leaves enough room. At 0.0025 s per pixel and a room
    // of 90, 0.2 s spans 80 pixels and fails, 0.5 s spans 200 and is taken.
    double step = RulerSteps[std::size(RulerSteps) - 1];
    for (double s : RulerSteps) {
        if (s / secondsPerPixel >= room) {
            step = s;
            break;
        }
    }
    const double from = first_ / rate;
    const double to = (first_ + perPixel_ * ruler.width()) / rate;
    p.setPen(palette().color(QPalette::WindowText));
    // Each time is a multiple of step, not a running sum, so errors do not add up along the ruler.
    for (double k = std::ceil(from / step); k * step <= to; k += 1) {
        const double t = k * step;
        const int x = XOfFrame(t * rate);
        p.drawLine(x, ruler.bottom() - 4, x, ruler.bottom());
        const QString text = RulerText(t, step, minutes);
        if (x + 3 + metrics.horizontalAdvance(text) <= ruler.right())
            p.drawText(QRect(x + 3, ruler.top(), ruler.width(), ruler.height() - 2), Qt::AlignLeft | Qt::AlignVCenter,
                       text);
    }
}

void CSampleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect rect = WaveRect();
    DrawRuler(p, QRect(0, 0, width(), rect.top()));
    // Region and playhead are painted over the cached picture, so a moving playhead alone does not
    // redraw the wave.
    if (!waveValid_ || wave_.size() != rect.size()) DrawWave();
    p.drawImage(rect.topLeft(), wave_);

    if (state_ == State::Unreadable || state_ == State::Reading) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(rect, Qt::AlignCenter,
                   state_ == State::Unreadable ? QString::fromLatin1(UnreadableAudioText) : QString());
    }
    if (HasRegion()) {
        const int left = std::max(rect.left(), XOfFrame(static_cast<double>(regionStart_)));
        const int right = std::min(rect.right() + 1, std::max(left + 1, XOfFrame(static_cast<double>(regionEnd_))));
        if (right > left) {
            QColor shade = palette().color(QPalette::Highlight);
            shade.setAlpha(70);
            p.fillRect(QRect(left, rect.top(), right - left, rect.height()), shade);
        }
    }
    if (playhead_ >= 0) {
        const int x = XOfFrame(static_cast<double>(playhead_));
        if (x >= rect.left() && x <= rect.right()) {
            p.setPen(QPen(QColor(220, 0, 0), 1));
            p.drawLine(x, 0, x, rect.bottom());
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void CSampleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The same stretch of the sound over the new width; zoomed out stays whole.
    const double shown = perPixel_ * std::max(1, event->oldSize().width());
    // perPixel_ still belongs to the old width here, so the test asks whether the whole sound was
    // showing before the resize.
    const bool whole = shown + 0.5 >= static_cast<double>(overview_.Frames);
    waveValid_ = false;
    ShowScrollBar();
    if (whole) {
        ZoomWhole();
    } else {
        SetView(first_, perPixel_);
    }
}

void CSampleView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The cached picture holds palette colours, and the font sets the ruler's height and with it
    // the size of the lanes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) waveValid_ = false;
}

// ---- the mouse and the keys -------------------------------------------------

void CSampleView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || state_ != State::Shown ||
        event->position().y() >= WaveRect().bottom() + 1) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressAt_ = event->position().toPoint();
    pressFrame_ = std::clamp<std::int64_t>(std::llround(FrameAtX(pressAt_.x())), 0, overview_.Frames);
    const bool inRegion = HasRegion() && pressFrame_ >= regionStart_ && pressFrame_ < regionEnd_;
    // Nothing is played or cleared yet: the move or the release decides between click, selection
    // and drag. A press on the ruler counts as well, since only points below the lanes are turned
    // away.
    gesture_ = inRegion ? Gesture::PressedInRegion : Gesture::Pressed;
}

void CSampleView::mouseMoveEvent(QMouseEvent* event)
{
    if (gesture_ == Gesture::None || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    const bool far = (at - pressAt_).manhattanLength() >= QApplication::startDragDistance();
    if (gesture_ == Gesture::PressedInRegion && far) {
        // Cleared before the drag, so that a release arriving during or after it does not play
        // anything.
        gesture_ = Gesture::None;
        DragRegionOut();
        return;
    }
    if (gesture_ == Gesture::Pressed && far) gesture_ = Gesture::Selecting;
    if (gesture_ == Gesture::Selecting) SetRegion(pressFrame_, std::llround(FrameAtX(at.x())));
}

void CSampleView::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the gesture, but only the left one acts on it.
    const Gesture gesture = std::exchange(gesture_, Gesture::None);
    if (event->button() != Qt::LeftButton) return;
    switch (gesture) {
        case Gesture::Pressed:
            ClearRegion();
            PlayFrom(pressFrame_);
            break;
        case Gesture::PressedInRegion:
            PlayFrom(pressFrame_);
            break;
        case Gesture::Selecting:
            SetRegion(pressFrame_, std::llround(FrameAtX(event->position().toPoint().x())));
            if (RegionTooShort()) {
                ClearRegion();
            } else {
                PlayRegion();
            }
            break;
        case Gesture::None:
            break;
    }
}

void CSampleView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps == 0 || state_ != State::Shown) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        // 120 is one wheel notch. The power makes finer steps add up: two of 60 zoom as far as one
        // of 120.
        ZoomAround(std::pow(ZoomStep, steps / 120.0), event->position().toPoint().x());
    } else {
        // Wheel up scrolls towards the start: one notch in an 800-pixel view is -80 pixels.
        ScrollBy(static_cast<int>(-steps / 120.0 * WaveRect().width() / ScrollSteps));
    }
    event->accept();
}

void CSampleView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            ClearRegion();
            break;
        case Qt::Key_Left:
            ScrollBy(-WaveRect().width() / ScrollSteps);
            break;
        case Qt::Key_Right:
            ScrollBy(WaveRect().width() / ScrollSteps);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (!ctrl) return QWidget::keyPressEvent(event);
            ZoomIn();
            break;
        case Qt::Key_Minus:
            if (!ctrl) return QWidget::keyPressEvent(event);
            ZoomOut();
            break;
        case Qt::Key_0:
            if (!ctrl) return QWidget::keyPressEvent(event);
            ZoomWhole();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// Built on first use and then kept as a child of the view. The shortcut texts after the tab are
// display only; keyPressEvent handles the keys.
QMenu* CSampleView::ContextMenu()
{
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    QAction* save = menu_->addAction(QStringLiteral("Save region as..."), this, [this] { SaveRegionAs(); });
    save->setObjectName(QStringLiteral("SaveRegionAs"));
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Zoom in\tCtrl++"), this, [this] { ZoomIn(); });
    menu_->addAction(QStringLiteral("Zoom out\tCtrl+-"), this, [this] { ZoomOut(); });
    menu_->addAction(QStringLiteral("Whole sound\tCtrl+0"), this, [this] { ZoomWhole(); });
    // The menu is reused, so the save entry is updated each time it opens.
    connect(menu_, &QMenu::aboutToShow, this, [this, save] { save->setEnabled(HasRegion()); });
    return menu_;
}

void CSampleView::contextMenuEvent(QContextMenuEvent* event)
{
    ContextMenu()->popup(event->globalPos());
}

}  // namespace wavoria
