#include "browse/WaveDlg.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "browse/QtDrawSurface.h"
#include "core/WaveDrawing.h"
#include "extras/DialogUnits.h"
#include "extras/PathText.h"
#include "resources/CommandIds.h"
#include "resources/MenuBuilder.h"
#include "resources/MenuResource.h"

namespace wavoria {

namespace {

constexpr const char* TooManyChannels = "zu viele Kanäle";

// The lines the text box holds right after an open, with the widest values
// they can show: the box is made large enough for all of them.
constexpr const char* WidestOpenLines[] = {
    "", "Zeichnen in 99999 ms", "dwType= FFFFFFFF", "Samplerate=192000", "Channels=1024", "Time(ms)=2147483647", "",
};

// Esc and "CLOSE" destroy the window through its owner; Enter does nothing.
class WaveDlgWindow : public QDialog {
public:
    WaveDlgWindow(CWaveDlg& owner, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), owner_(owner)
    {
    }
    void accept() override {}
    void reject() override { owner_.DestroyWindow(); }

private:
    CWaveDlg& owner_;
};

// The size the text box needs to show the lines after an open whole, in its
// own font, frame and margins, without scrolling.
QSize TextBoxNeeds(const QPlainTextEdit& box)
{
    const QFontMetricsF metrics(box.font());
    qreal widest = 0;
    for (const char* line : WidestOpenLines)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(line)));
    const qreal margin = box.document()->documentMargin();
    const int frame = 2 * box.frameWidth();
    const int lines = static_cast<int>(std::size(WidestOpenLines));
    // A plain text edit offers to scroll unless its viewport holds the lines,
    // both margins, and a further margin and pixel.
    return {static_cast<int>(std::ceil(widest + 2 * margin + box.cursorWidth())) + frame,
            static_cast<int>(std::ceil(lines * metrics.lineSpacing() + 3 * margin + 1)) + frame};
}

WaveFileQuestion Question(bool save)
{
    return {save, WaveFileFilter, "*.wav", "wav"};
}

}  // namespace

QStringList NameFiltersOf(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // the closing "||"
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            // "*.*" names every file, also one without an extension.
            patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

std::string AskWaveFile(QWidget* parent, const WaveFileQuestion& question)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);  // before the filters: their descriptions only
    dialog.setNameFilters(NameFiltersOf(question.Filter));
    dialog.setDefaultSuffix(QString::fromStdString(question.DefaultExtension));
    if (question.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.selectFile(PathText(question.InitialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return PathBytes(dialog.selectedFiles().front());
}

CWaveView::CWaveView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);  // painted whole, never erased first
}

void CWaveView::SetPainter(Painter paint)
{
    paint_ = std::move(paint);
}

void CWaveView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (paint_)
        paint_(painter, rect());
    else
        painter.fillRect(rect(), Qt::black);
}

CWaveDlg::CWaveDlg()
{
    chooseFile_ = [this](const WaveFileQuestion& question) { return AskWaveFile(window_, question); };
    menuCommands_.Add({cmd::WaveOpen}, [this] { OnOpen(); });
    menuCommands_.Add({cmd::WaveSaveAs}, [this] { OnSaveAs(); });
}

CWaveDlg::~CWaveDlg()
{
    delete window_.data();
}

void CWaveDlg::SetFileChooser(FileChooser choose)
{
    chooseFile_ = std::move(choose);
}

void CWaveDlg::Show(QWidget* parent)
{
    if (!window_) BuildWindow(parent);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void CWaveDlg::BuildWindow(QWidget* parent)
{
    auto* window = new WaveDlgWindow(*this, parent);
    window->setObjectName(QStringLiteral("WaveDlg"));
    window->setWindowTitle(QStringLiteral("Wave Dialog"));
    window_ = window;

    menuBar_ = new QMenuBar(window);
    menuBar_->addMenu(BuildPopupMenu(WaveDialogMenu(), window, menuCommands_));

    // The controls in their tab order: the button first, so it has the focus.
    auto* client = new QWidget(window);
    close_ = new QPushButton(QStringLiteral("CLOSE"), client);
    close_->setObjectName(QStringLiteral("CloseButton"));
    close_->setAutoDefault(false);  // Enter closes nothing
    QObject::connect(close_, &QPushButton::clicked, window, &QDialog::reject);
    view_ = new CWaveView(client);
    view_->setObjectName(QStringLiteral("WaveView"));
    view_->SetPainter([this](QPainter& painter, const QRect& rect) { DrawWaveView(painter, rect); });
    text_ = new QPlainTextEdit(client);
    text_->setObjectName(QStringLiteral("WaveText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);

    // The layout in dialog units. The text box grows where its lines need
    // more room in the font at hand, the button moves along to keep its
    // bottom right corner beside the box's, and both grow the window.
    QSize clientSize = DialogUnitsToPixels(316, 185);
    QRect textRect = DialogUnitsToPixels(7, 125, 215, 53);
    QRect closeRect = DialogUnitsToPixels(259, 164, 50, 14);
    const QSize needs = TextBoxNeeds(*text_);
    const int growX = std::max(0, needs.width() - textRect.width());
    const int growY = std::max(0, needs.height() - textRect.height());
    textRect.adjust(0, 0, growX, growY);
    closeRect.translate(growX, growY);
    const QSize buttonNeeds = close_->sizeHint();
    const int buttonGrowX = std::max(0, buttonNeeds.width() - closeRect.width());
    const int buttonGrowY = std::max(0, buttonNeeds.height() - closeRect.height());
    closeRect.adjust(0, -buttonGrowY, buttonGrowX, 0);
    clientSize += QSize(growX + buttonGrowX, growY);

    close_->setGeometry(closeRect);
    view_->setGeometry(DialogUnitsToPixels(35, 38, 246, 76));
    text_->setGeometry(textRect);
    client->setFixedSize(clientSize);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // no resizing frame
}

void CWaveDlg::DestroyWindow()
{
    if (!window_) return;
    audio_.Release();
    QDialog* window = window_;
    window_ = nullptr;
    menuBar_ = nullptr;
    close_ = nullptr;
    view_ = nullptr;
    text_ = nullptr;
    window->hide();
    window->deleteLater();
}


void CWaveDlg::OnOpen()
{
    const std::string path = chooseFile_ ? chooseFile_(Question(false)) : std::string();
    if (path.empty()) return;
    SetText("", false);
    // The result is not used: after a failed read the view stays black and
    // the lines repeat the values of the last file read.
    ReadAudio(path, ReadLimitMs, audio_.Info, audio_);
    if (view_) view_->repaint();
    char lines[160];
    std::snprintf(lines, sizeof lines, "dwType= %08X\r\nSamplerate=%i\r\nChannels=%i\r\nTime(ms)=%i\r\n",
                  static_cast<unsigned>(audio_.Info.Format), audio_.Info.SampleRate, audio_.Info.Channels,
                  audio_.Info.LengthMs);
    SetText(lines, true);
}

void CWaveDlg::OnSaveAs()
{
    const std::string path = chooseFile_ ? chooseFile_(Question(true)) : std::string();
    if (path.empty()) return;
    WriteWave(path, audio_.Info, audio_);  // writes nothing without samples; failures stay silent
}

void CWaveDlg::DrawWaveView(QPainter& painter, const QRect& rect)
{
    QElapsedTimer clock;
    clock.start();
    painter.fillRect(rect, Qt::black);
    if (audio_.SampleCount == 0 || audio_.Samples.empty()) return;

    // A new picture is black, as a new screen bitmap is.
    picture_ = QImage(rect.size(), QImage::Format_RGB32);
    picture_.fill(Qt::black);
    {
        QtDrawSurface surface(picture_);
        const DrawRect area{0, 0, rect.width(), rect.height()};
        if (audio_.Info.Channels > 2) {
            // A fresh surface's text: black on an opaque white ground.
            surface.Painter().setBackgroundMode(Qt::OpaqueMode);
            surface.Painter().setBackground(Qt::white);
            surface.DrawText(10, 1, TooManyChannels);
        } else if (audio_.Info.Channels == 1) {
            DrawMono(surface, audio_.Samples.data(), audio_.SampleCount, area);
        } else if (audio_.Info.Channels == 2) {
            DrawStereo(audio_, surface, area);
        }
    }
    painter.drawImage(QPoint(0, 0), picture_);

    char line[48];
    std::snprintf(line, sizeof line, "Zeichnen in %i ms", static_cast<int>(clock.elapsed()));
    SetText(line, true);
}

void CWaveDlg::SetText(const std::string& text, bool append)
{
    if (!text_) return;
    QString content = QString::fromUtf8(text);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (append) content = text_->toPlainText() + QLatin1Char('\n') + content;
    text_->setPlainText(content);
}

}  // namespace wavoria
