#include "app/DlgPreferencies.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "extras/DialogUnits.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

const char* const TypeTokens[3] = {"wav|", "aif|", "au|"};

QSlider* MakeSlider(QWidget* parent, const QRect& where, int lowest, int highest)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setGeometry(where);
    slider->setRange(lowest, highest);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setPageStep(1);
    return slider;
}

QLineEdit* MakeReadOnly(QWidget* parent, const QRect& where)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(where);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

CDlgPreferencies::CDlgPreferencies(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preferencies"));
    setFixedSize(DialogUnitsToPixels(316, 185));

    playbackOnClick_ = new QCheckBox(QStringLiteral("enable playback on click"), this);
    playbackOnClick_->setGeometry(DialogUnitsToPixels(15, 11, 100, 10));
    onePath_ = new QCheckBox(QStringLiteral("show all subsequent audios in one path"), this);
    onePath_->setGeometry(DialogUnitsToPixels(157, 11, 141, 10));
    reopen_ = new QCheckBox(QStringLiteral("reopen the last folder and collection file at start"), this);
    reopen_->setGeometry(DialogUnitsToPixels(157, 23, 150, 10));

    (new QGroupBox(QStringLiteral("file types"), this))->setGeometry(DialogUnitsToPixels(7, 37, 293, 24));
    const struct {
        const char* Text;
        QRect Where;
    } typeBoxes[3] = {{"wav", DialogUnitsToPixels(18, 46, 29, 10)},
                      {"aif", DialogUnitsToPixels(51, 46, 24, 10)},
                      {"au", DialogUnitsToPixels(79, 46, 24, 10)}};
    for (int i = 0; i < 3; ++i) {
        types_[i] = new QCheckBox(QString::fromLatin1(typeBoxes[i].Text), this);
        types_[i]->setGeometry(typeBoxes[i].Where);
    }

    (new QGroupBox(QStringLiteral("List Items Height"), this))->setGeometry(DialogUnitsToPixels(7, 65, 174, 29));
    heightSlider_ = MakeSlider(this, DialogUnitsToPixels(15, 75, 100, 15), 1, 4);
    heightText_ = MakeReadOnly(this, DialogUnitsToPixels(132, 76, 40, 14));
    (new QGroupBox(QStringLiteral("duration (sec) of audio preview"), this))
        ->setGeometry(DialogUnitsToPixels(7, 98, 221, 24));
    previewSlider_ = MakeSlider(this, DialogUnitsToPixels(13, 106, 100, 15), 0, 9);
    previewText_ = MakeReadOnly(this, DialogUnitsToPixels(179, 105, 40, 14));

    editorGroup_ = new QGroupBox(QStringLiteral("Audio Editor extern"), this);
    editorGroup_->setGeometry(DialogUnitsToPixels(7, 128, 302, 32));
    editorPath_ = new QLineEdit(this);
    editorPath_->setGeometry(DialogUnitsToPixels(7, 139, 260, 14));
    auto* setPath = new QPushButton(QStringLiteral("Set Path"), this);
    setPath->setGeometry(DialogUnitsToPixels(267, 139, 40, 14));
    setPath->setAutoDefault(false);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(DialogUnitsToPixels(205, 164, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(DialogUnitsToPixels(259, 164, 50, 14));
    cancel->setAutoDefault(false);
    FitControlsToTexts(ok, cancel, setPath);

    connect(ok, &QPushButton::clicked, this, &CDlgPreferencies::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every move of a slider shows its value at once, keys included.
    connect(previewSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!edited_) return;
        PreviewSeconds = value;
        previewText_->setText(QString::number(PreviewSeconds));
    });
    connect(heightSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!edited_) return;
        HeightSteps = value;
        heightText_->setText(QString::number(HeightSteps * 10));
    });

    ChooseEditor = [this] {
        // Linux programs have no ".exe": the chooser lists every file.
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Programs (*)"));
    };
    connect(setPath, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseEditor ? ChooseEditor() : QString();
        if (!chosen.isEmpty()) editorPath_->setText(chosen);
    });
}

void CDlgPreferencies::FitControlsToTexts(QPushButton* ok, QPushButton* cancel, QPushButton* setPath)
{
    // The places above suit the fonts the dialog was laid out for; a control
    // whose text needs more room grows, the rest of its row moves along, and
    // the dialog widens, keeping the buttons at its right edge.
    const int definedWidth = width();
    const int gap = DialogUnitsToPixelsX(4);
    const QRect laidOut = ChildrenExtent(this);
    // How far the buttons' right edges stay from the dialog's.
    const int okMargin = width() - ok->geometry().right();
    const int cancelMargin = width() - cancel->geometry().right();
    const int setPathMargin = width() - setPath->geometry().right();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) GrowToText(control);
    KeepRowApart({playbackOnClick_, onePath_}, gap);
    KeepRowApart({types_[0], types_[1], types_[2]}, gap);
    KeepRowApart({ok, cancel}, gap);
    GrowToChildren(this, laidOut);

    // The buttons keep their distance to the right edge; the editor row
    // fills what the dialog gained.
    const int extra = width() - definedWidth;
    if (extra <= 0) return;
    cancel->move(width() - cancelMargin - cancel->width() + 1, cancel->y());
    ok->move(qMin(width() - okMargin - ok->width() + 1, cancel->x() - gap - ok->width()), ok->y());
    setPath->move(width() - setPathMargin - setPath->width() + 1, setPath->y());
    editorGroup_->resize(editorGroup_->width() + extra, editorGroup_->height());
    editorPath_->resize(qMax(editorPath_->width(), setPath->x() - editorPath_->x()), editorPath_->height());
}

void CDlgPreferencies::Prepare(Options& options)
{
    edited_ = nullptr;  // the controls are set without counting as moves
    options.ChangedMask = 0;
    HeightSteps = options.ItemHeight / 10;
    PreviewSeconds = options.AudioMs / 1000;
    previewSlider_->setValue(PreviewSeconds);
    previewText_->setText(QString::number(PreviewSeconds));
    heightSlider_->setValue(HeightSteps);
    heightText_->setText(QString::number(HeightSteps * 10));
    playbackOnClick_->setChecked(options.PlaybkOnClick != 0);
    onePath_->setChecked(options.Audio1Path != 0);
    reopen_->setChecked(options.ReopenAtStart != 0);
    for (int i = 0; i < 3; ++i) types_[i]->setChecked(options.FileTypes.find(TypeTokens[i]) != std::string::npos);
    editorPath_->setText(PathText(options.ExtEditor));
    edited_ = &options;
}

int CDlgPreferencies::DoModal(Options& options)
{
    Prepare(options);
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    edited_ = nullptr;
    return result;
}

void CDlgPreferencies::accept()
{
    if (Options* o = edited_) {
        o->PlaybkOnClick = playbackOnClick_->isChecked() ? 1 : 0;
        o->ReopenAtStart = reopen_->isChecked() ? 1 : 0;
        const int onePath = onePath_->isChecked() ? 1 : 0;
        if (onePath != o->Audio1Path) {
            o->Audio1Path = onePath;
            o->ChangedMask |= Audio1PathChanged;
        }
        if (PreviewSeconds * 1000 != o->AudioMs) {
            o->AudioMs = PreviewSeconds * 1000;
            o->ChangedMask |= AudioMsChanged;
        }
        if (HeightSteps * 10 != o->ItemHeight) {
            o->ItemHeight = HeightSteps * 10;
            o->ChangedMask |= ItemHeightChanged;
        }
        o->ExtEditor = PathBytes(editorPath_->text());
        o->FileTypes.clear();
        for (int i = 0; i < 3; ++i)
            if (types_[i]->isChecked()) o->FileTypes += TypeTokens[i];
    }
    QDialog::accept();
}

}  // namespace wavoria
