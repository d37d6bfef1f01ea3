/*
 * Builds the preferences dialog, fills its controls from an Options value and writes them back
 * when OK is pressed. The constructor lays the controls out in dialog units, adds a box for each
 * further readable ending, then widens whatever the font needs. Prepare must run before the dialog
 * edits anything: it loads the controls and then sets edited_, the pointer that the slider
 * handlers and accept both test. DoModal wraps Prepare, the modal loop and the clearing of that
 * pointer. Cancel bypasses accept, so it leaves the settings as they were, with ChangedMask at 0.
 */
#include "app/DlgPreferencies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <utility>

#include "core/AudioFormats.h"
#include "extras/DialogUnits.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

// The three types the dialog always offers, in the order it stores them.
const char* const DefinedTypeTokens[3] = {"wav|", "aif|", "au|"};

// The tokens of a stored FileTypes value, each with its "|"; text after the
// last "|" is no token, as for the scan's filter.
std::vector<std::string> StoredTokens(const std::string& fileTypes)
{
    // An empty stretch between two bars gives no token: "wav||flac|x" yields "wav|" and "flac|",
    // and the unfinished "x" is dropped.
    std::vector<std::string> tokens;
    for (std::size_t pos = 0, bar; (bar = fileTypes.find('|', pos)) != std::string::npos; pos = bar + 1)
        if (bar > pos) tokens.push_back(fileTypes.substr(pos, bar - pos + 1));
    return tokens;
}

// The page step is 1 because the ranges are short (1 to 4 and 0 to 9); Qt's default of 10 would
// jump from one end to the other.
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
    setFixedSize(DialogUnitsToPixels(316, 221));

    playbackOnClick_ = new QCheckBox(QStringLiteral("enable playback on click"), this);
    playbackOnClick_->setGeometry(DialogUnitsToPixels(15, 11, 100, 10));
    onePath_ = new QCheckBox(QStringLiteral("show all subsequent audios in one path"), this);
    onePath_->setGeometry(DialogUnitsToPixels(157, 11, 141, 10));
    playbackOnMove_ = new QCheckBox(QStringLiteral("play when the selection moves"), this);
    playbackOnMove_->setGeometry(DialogUnitsToPixels(15, 23, 140, 10));
    reopen_ = new QCheckBox(QStringLiteral("reopen the last folder and collection file at start"), this);
    reopen_->setGeometry(DialogUnitsToPixels(157, 23, 150, 10));

    // The group boxes are mere frames: the controls drawn inside them are children of the dialog
    // too. All positions therefore share one coordinate system, and a search of the dialog's
    // direct children finds every control.
    auto* typesGroup = new QGroupBox(QStringLiteral("file types"), this);
    typesGroup->setGeometry(DialogUnitsToPixels(7, 37, 293, 24));
    const struct {
        const char* Text;
        QRect Where;
    } typeBoxes[3] = {{"wav", DialogUnitsToPixels(18, 46, 29, 10)},
                      {"aif", DialogUnitsToPixels(51, 46, 24, 10)},
                      {"au", DialogUnitsToPixels(79, 46, 24, 10)}};
    // types_ and typeTokens_ grow in step, so one index names a box and its token. The defined
    // three must come first: Prepare and FitControlsToTexts address them as 0 to 2.
    for (int i = 0; i < 3; ++i) {
        types_.push_back(new QCheckBox(QString::fromLatin1(typeBoxes[i].Text), this));
        types_[i]->setGeometry(typeBoxes[i].Where);
        typeTokens_.push_back(DefinedTypeTokens[i]);
    }

    sortByHeader_ = new QCheckBox(QStringLiteral("a click on a column header sorts"), this);
    sortByHeader_->setGeometry(DialogUnitsToPixels(188, 72, 118, 10));
    (new QGroupBox(QStringLiteral("List Items Height"), this))->setGeometry(DialogUnitsToPixels(7, 65, 174, 29));
    heightSlider_ = MakeSlider(this, DialogUnitsToPixels(15, 75, 100, 15), 1, 4);
    heightText_ = MakeReadOnly(this, DialogUnitsToPixels(132, 76, 40, 14));
    (new QGroupBox(QStringLiteral("duration (sec) of audio preview"), this))
        ->setGeometry(DialogUnitsToPixels(7, 98, 221, 24));
    previewSlider_ = MakeSlider(this, DialogUnitsToPixels(13, 106, 100, 15), 0, 9);
    previewText_ = MakeReadOnly(this, DialogUnitsToPixels(179, 105, 40, 14));
    wholeFile_ = new QCheckBox(QStringLiteral("play the whole file"), this);
    wholeFile_->setGeometry(DialogUnitsToPixels(234, 107, 76, 10));

    editorGroup_ = new QGroupBox(QStringLiteral("Audio Editor extern"), this);
    editorGroup_->setGeometry(DialogUnitsToPixels(7, 128, 302, 32));
    editorPath_ = new QLineEdit(this);
    editorPath_->setGeometry(DialogUnitsToPixels(7, 139, 260, 14));
    auto* setPath = new QPushButton(QStringLiteral("Set Path"), this);
    setPath->setGeometry(DialogUnitsToPixels(267, 139, 40, 14));
    // Without this the button would take the Enter key while it has the focus; Enter is meant for
    // OK, the default button. The same holds for Cancel below.
    setPath->setAutoDefault(false);

    outputGroup_ = new QGroupBox(QStringLiteral("preview output"), this);
    outputGroup_->setGeometry(DialogUnitsToPixels(7, 164, 302, 32));
    outputDevice_ = new QComboBox(this);
    outputDevice_->setGeometry(DialogUnitsToPixels(13, 176, 150, 14));
    matchLoudness_ = new QCheckBox(QStringLiteral("match loudness (-18 LUFS)"), this);
    matchLoudness_->setGeometry(DialogUnitsToPixels(172, 173, 130, 10));
    loopPreview_ = new QCheckBox(QStringLiteral("loop the preview"), this);
    loopPreview_->setGeometry(DialogUnitsToPixels(172, 184, 130, 10));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(DialogUnitsToPixels(205, 200, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(DialogUnitsToPixels(259, 200, 50, 14));
    cancel->setAutoDefault(false);
    // The order matters: the further types push the lower rows and the buttons down and set the
    // height, and only then are widths fitted. Both steps walk the dialog's children, so every
    // control must exist by now.
    AddFurtherTypes(typesGroup);
    FitControlsToTexts(ok, cancel, setPath);

    connect(ok, &QPushButton::clicked, this, &CDlgPreferencies::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every move of a slider shows its value at once, keys included.
    connect(previewSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!edited_) return;
        previewSeconds_ = value;
        previewText_->setText(QString::number(previewSeconds_));
    });
    connect(heightSlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!edited_) return;
        heightSteps_ = value;
        heightText_->setText(QString::number(heightSteps_ * 10));
    });

    chooseEditor_ = [this] {
        // Linux programs have no ".exe": the chooser lists every file.
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Programs (*)"));
    };
    // The chooser is looked up at each click, so one set later by SetEditorChooser takes effect.
    // The path only enters the text field here; the options get it on OK.
    connect(setPath, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseEditor_ ? chooseEditor_() : QString();
        if (!chosen.isEmpty()) editorPath_->setText(chosen);
    });
}

void CDlgPreferencies::SetEditorChooser(std::function<QString()> choose)
{
    chooseEditor_ = std::move(choose);
}

void CDlgPreferencies::AddFurtherTypes(QGroupBox* typesGroup)
{
    // One box for each further ending the audio library reads, in rows of
    // equal columns below the three defined boxes, inside the group; the
    // group grows by those rows, and what lies below it moves down.
    std::vector<QCheckBox*> further;
    for (const std::string& ending : ReadableFileEndings()) {
        std::string token = ending + '|';
        // Skips the endings that already have a box, the defined three as well as a repeated one,
        // since each new token joins the list searched here.
        if (std::find(typeTokens_.begin(), typeTokens_.end(), token) != typeTokens_.end()) continue;
        auto* box = new QCheckBox(QString::fromStdString(ending), this);
        box->resize(DialogUnitsToPixels(24, 10));
        GrowToText(box);
        further.push_back(box);
        types_.push_back(box);
        typeTokens_.push_back(std::move(token));
    }
    if (further.empty()) return;

    const int gap = DialogUnitsToPixelsX(4);
    int column = 0;
    for (const QCheckBox* box : further) column = qMax(column, box->width());
    // The same margin on the right as the first box keeps on the left.
    const int left = types_[0]->x();
    const int right = typesGroup->x() + typesGroup->width() - (left - typesGroup->x());
    // n columns need n widths and n - 1 gaps; adding one gap to the row makes this a plain
    // division. With 280 pixels, a column of 30 and a gap of 6, 286 / 36 gives 7 columns, and the
    // pitch below becomes 286 / 7 = 40. The last box then ends at 6 * 40 + 30 = 270, inside the
    // row. At least one column is kept, even for a text wider than the row, so nothing divides by
    // zero.
    const int columns = qMax(1, (right - left + gap) / (column + gap));
    const int pitch = qMax(column + gap, (right - left + gap) / columns);  // the columns spread over the row
    // Rounds up: 10 boxes in 7 columns make (10 + 6) / 7 = 2 rows.
    const int rows = (static_cast<int>(further.size()) + columns - 1) / columns;
    // The new boxes still lie at the top left, above what moves.
    const int groupBottom = typesGroup->y() + typesGroup->height();
    // The group's lower edge lies at 37 + 24 = 61 units and each row adds 12. Taking the
    // difference of two converted positions, not converting the height alone, lets any rounding
    // fall as it does for positions.
    const int added = DialogUnitsToPixelsY(37 + 24 + 12 * rows) - DialogUnitsToPixelsY(37 + 24);
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->y() >= groupBottom) control->move(control->x(), control->y() + added);
    typesGroup->resize(typesGroup->width(), typesGroup->height() + added);
    setFixedSize(width(), height() + added);
    // Boxes fill row by row. With 7 columns, box 9 goes to column 2 of the second added row, at 46
    // + 12 * 2 = 70 units; the 1 in the formula skips the row of the defined boxes.
    for (int i = 0; i < static_cast<int>(further.size()); ++i)
        further[i]->setGeometry(left + (i % columns) * pitch, DialogUnitsToPixelsY(46 + 12 * (1 + i / columns)), column,
                                DialogUnitsToPixelsY(10));
}

void CDlgPreferencies::FitControlsToTexts(QPushButton* ok, QPushButton* cancel, QPushButton* setPath)
{
    // The places above suit the fonts the dialog was laid out for; a control
    // whose text needs more room grows, the rest of its row moves along, and
    // the dialog widens, keeping the buttons at its right edge.
    const int definedWidth = width();
    const int gap = DialogUnitsToPixelsX(4);
    // This extent and the margins below must be taken before any control grows, or they would
    // already include the growth.
    const QRect laidOut = ChildrenExtent(this);
    // How far the buttons' right edges stay from the dialog's.
    const int okMargin = width() - ok->geometry().right();
    const int cancelMargin = width() - cancel->geometry().right();
    const int setPathMargin = width() - setPath->geometry().right();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) GrowToText(control);
    // Only neighbours that can run into each other are listed. The further type boxes need no
    // call, as their columns are already as wide as the widest of them.
    KeepRowApart({playbackOnClick_, onePath_}, gap);
    KeepRowApart({playbackOnMove_, reopen_}, gap);
    KeepRowApart({types_[0], types_[1], types_[2]}, gap);
    KeepRowApart({ok, cancel}, gap);
    GrowToChildren(this, laidOut);

    // The buttons keep their distance to the right edge; the editor row
    // fills what the dialog gained.
    const int extra = width() - definedWidth;
    if (extra <= 0) return;
    // QRect::right() is the last pixel inside, hence the + 1. A button at 400, 80 wide, in a
    // dialog of 500 has the margin 500 - 479 = 21; grown to 90 in a dialog of 540 it moves to 540
    // - 21 - 90 + 1 = 430 and keeps that margin.
    cancel->move(width() - cancelMargin - cancel->width() + 1, cancel->y());
    // OK takes the place further left of two: its old margin, or just before Cancel, which may
    // have grown into its space.
    ok->move(qMin(width() - okMargin - ok->width() + 1, cancel->x() - gap - ok->width()), ok->y());
    setPath->move(width() - setPathMargin - setPath->width() + 1, setPath->y());
    editorGroup_->resize(editorGroup_->width() + extra, editorGroup_->height());
    outputGroup_->resize(editorGroup_->width(), outputGroup_->height());
    // The path field reaches up to the moved button, but never gets narrower than it was.
    editorPath_->resize(qMax(editorPath_->width(), setPath->x() - editorPath_->x()), editorPath_->height());
}

void CDlgPreferencies::Prepare(Options& options)
{
    edited_ = nullptr;  // the controls are set without counting as moves
    options.ChangedMask = 0;
    heightSteps_ = options.ItemHeight / 10;
    previewSeconds_ = options.AudioMs / 1000;
    // The sliders clamp to their range while the members keep the option's value. An AudioMs of
    // 12000 puts the slider at 9, yet previewSeconds_ and the text stay 12, because the handler
    // ignores this change; OK then leaves the 12000 untouched.
    previewSlider_->setValue(previewSeconds_);
    previewText_->setText(QString::number(previewSeconds_));
    heightSlider_->setValue(heightSteps_);
    heightText_->setText(QString::number(heightSteps_ * 10));
    playbackOnClick_->setChecked(options.PlaybkOnClick != 0);
    playbackOnMove_->setChecked(options.PlaybkOnMove != 0);
    onePath_->setChecked(options.Audio1Path != 0);
    // A defined box is ticked by its text anywhere in the value, a further
    // box only by its own token.
    const std::vector<std::string> stored = StoredTokens(options.FileTypes);
    // Comparing whole tokens keeps a further ending from being ticked by a longer one that ends
    // alike, as "ogg|" would be by "xogg|" in a plain search.
    for (std::size_t i = 0; i < types_.size(); ++i)
        types_[i]->setChecked(i < 3 ? options.FileTypes.find(typeTokens_[i]) != std::string::npos
                                    : std::find(stored.begin(), stored.end(), typeTokens_[i]) != stored.end());
    reopen_->setChecked(options.ReopenAtStart != 0);
    sortByHeader_->setChecked(options.SortByHeader != 0);
    editorPath_->setText(PathText(options.ExtEditor));
    // Prepare can run again on the same dialog, so the list is rebuilt each time from the latest
    // device names.
    outputDevice_->clear();
    outputDevice_->addItem(QStringLiteral("system default"), QString());
    for (const std::string& name : outputDevices_) outputDevice_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    // A device chosen before and not there now stays chosen (it may come back).
    const QString chosen = QString::fromStdString(options.OutputDevice);
    if (!chosen.isEmpty() && outputDevice_->findData(chosen) < 0)
        outputDevice_->addItem(chosen + QStringLiteral(" (not found)"), chosen);
    // findData gives -1 when nothing matches, which becomes entry 0, the system default.
    outputDevice_->setCurrentIndex(std::max(0, outputDevice_->findData(chosen)));
    matchLoudness_->setChecked(options.MatchLoudness != 0);
    loopPreview_->setChecked(options.LoopPreview != 0);
    wholeFile_->setChecked(options.PlayWholeFile != 0);
    // Set last: from here on slider moves count and accept writes. The options must stay alive
    // until DoModal returns or Prepare runs again.
    edited_ = &options;
}

// accept runs inside exec, while edited_ still points to the options. Clearing it afterwards means
// no pointer to the caller's object is kept.
int CDlgPreferencies::DoModal(Options& options)
{
    Prepare(options);
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    edited_ = nullptr;
    return result;
}

void CDlgPreferencies::accept()
{
    // Without a prepared Options nothing is written and the dialog just closes. Only the path
    // mode, the preview length and the row height raise bits in ChangedMask.
    if (Options* o = edited_) {
        o->PlaybkOnClick = playbackOnClick_->isChecked() ? 1 : 0;
        o->PlaybkOnMove = playbackOnMove_->isChecked() ? 1 : 0;
        o->ReopenAtStart = reopen_->isChecked() ? 1 : 0;
        o->SortByHeader = sortByHeader_->isChecked() ? 1 : 0;
        const int onePath = onePath_->isChecked() ? 1 : 0;
        if (onePath != o->Audio1Path) {
            o->Audio1Path = onePath;
            o->ChangedMask |= Audio1PathChanged;
        }
        // The comparison is with the exact stored value: 2500 was read as 2 seconds, so OK stores
        // 2000 and marks a change even if the slider never moved.
        if (previewSeconds_ * 1000 != o->AudioMs) {
            o->AudioMs = previewSeconds_ * 1000;
            o->ChangedMask |= AudioMsChanged;
        }
        if (heightSteps_ * 10 != o->ItemHeight) {
            o->ItemHeight = heightSteps_ * 10;
            o->ChangedMask |= ItemHeightChanged;
        }
        o->ExtEditor = PathBytes(editorPath_->text());
        // The entry's data is stored, not its text, so " (not found)" never gets into the option;
        // the system default stores an empty name.
        o->OutputDevice = outputDevice_->currentData().toString().toStdString();
        o->MatchLoudness = matchLoudness_->isChecked() ? 1 : 0;
        o->LoopPreview = loopPreview_->isChecked() ? 1 : 0;
        o->PlayWholeFile = wholeFile_->isChecked() ? 1 : 0;
        // Rebuilt from the boxes in their order: wav and au ticked give "wav|au|". A stored token
        // that has no box is dropped here.
        o->FileTypes.clear();
        for (std::size_t i = 0; i < types_.size(); ++i)
            if (types_[i]->isChecked()) o->FileTypes += typeTokens_[i];
    }
    QDialog::accept();
}

}  // namespace wavoria
