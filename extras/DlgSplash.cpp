#include "extras/DlgSplash.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "extras/DialogUnits.h"
#include "extras/StretchedPicture.h"
#include "resources/Pictures.h"

namespace wavoria {
namespace {

// The splash window itself: it paints the background picture stretched over
// its whole area; the lines paint their text over it.
class SplashWindow : public QWidget {
public:
    SplashWindow(const QPixmap& background, QWidget* parent)
        : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), background_(background)
    {
        // With a picture every pixel is painted here; without one the
        // window's ordinary background shows.
        if (!background_.IsNull()) setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowTitle(QStringLiteral("Wavoria"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        background_.Paint(p, size(), event->rect());
    }

private:
    StretchedPicture background_;
};

// The rectangle of a window's parent on the screen, frame included.
QRect ParentRectOnScreen(const QWidget* parent)
{
    if (!parent) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
    if (parent->isWindow()) return parent->frameGeometry();
    return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
}

}  // namespace

CDlgSplash::CDlgSplash() : background_(LoadBitmap(kBitmapBackground)) {}

CDlgSplash::~CDlgSplash()
{
    DestroyWindow();
}

QSize CDlgSplash::WindowSize()
{
    return DialogUnitsToPixels(388, 184);
}

QRect CDlgSplash::TopLineRect()
{
    return DialogUnitsToPixels(7, 7, 373, 31);
}

QRect CDlgSplash::MiddleLineRect()
{
    return DialogUnitsToPixels(7, 70, 363, 83);
}

QRect CDlgSplash::BottomLineRect()
{
    return DialogUnitsToPixels(7, 158, 373, 20);
}

bool CDlgSplash::Create(QWidget* parent)
{
    if (window_) return true;
    window_ = new SplashWindow(background_, parent);
    window_->setFixedSize(WindowSize());
    InitWindow();
    return true;
}

CStaticTransparent* CDlgSplash::MakeLine(const QRect& place, const QString& name)
{
    auto* line = new CStaticTransparent(window_);
    line->setObjectName(name);
    line->setGeometry(place);
    line->show();
    return line;
}

void CDlgSplash::InitWindow()
{
    if (!topLine_) topLine_ = MakeLine(TopLineRect(), QStringLiteral("TopLine"));
    topLine_->SetWordWrap(false);
    topLine_->CreateLabelFont(QStringLiteral("Arial"), -16, true, false, false);

    if (!middleLine_) middleLine_ = MakeLine(MiddleLineRect(), QStringLiteral("MiddleLine"));
    middleLine_->SetWordWrap(true);

    if (!bottomLine_) bottomLine_ = MakeLine(BottomLineRect(), QStringLiteral("BottomLine"));
    bottomLine_->SetWordWrap(false);

    // Centred on the parent; each half is taken on its own, rounded down.
    const QRect p = ParentRectOnScreen(window_->parentWidget());
    const QSize c = window_->size();
    window_->move(p.left() + p.width() / 2 - c.width() / 2, p.top() + p.height() / 2 - c.height() / 2);

    SetMiddleLine(QString());
    SetBottomLine(QString());
    topLine_->SetText(QString());
}

bool CDlgSplash::HasWindow() const
{
    return !window_.isNull();
}

QWidget* CDlgSplash::Window() const
{
    return window_;
}

void CDlgSplash::Show()
{
    if (!window_) return;
    window_->show();
    window_->raise();
}

void CDlgSplash::DestroyWindow()
{
    delete middleLine_;
    delete bottomLine_;
    delete topLine_;
    delete window_;
}

void CDlgSplash::SetTopLine(const QString& text)
{
    if (!window_ || !topLine_) return;
    topLine_->SetText(text);
    // The top line is one line in a large font: it widens, and the window with it, where its text needs more room.
    FitTexts(window_, {topLine_.data()});
}

void CDlgSplash::SetMiddleLine(const QString& text)
{
    if (!window_ || !middleLine_) return;
    middleLine_->SetText(text);
    // The whole band across the window, so the background is redrawn under
    // the old text before the new one is painted over it.
    window_->update(0, middleLine_->y(), window_->width(), middleLine_->height());
}

void CDlgSplash::SetBottomLine(const QString& text)
{
    if (!window_ || !bottomLine_) return;
    bottomLine_->SetText(text);
    window_->update(bottomLine_->geometry());
}

}  // namespace wavoria
