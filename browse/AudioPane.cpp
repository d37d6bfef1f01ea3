/*
 * Builds the search field, the filter controls and the audio list, and ties them to an
 * AudioSearch. The controls exist from the start but drive nothing until SetSearchSources()
 * creates the search and connects them. From then on text and scope go to the search directly,
 * while a change of any filter control makes CurrentFilter() read all of them again and passes on
 * the whole filter. The controls themselves hold the state, so a new search can be brought up to
 * date from them.
 */
#include "browse/AudioPane.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

#include "browse/WavoriaView.h"
#include "core/AudioFormats.h"

namespace {

// A combo box of the filter row: its first entry (data 0) asks nothing.
QComboBox* MakeChoice(QWidget* parent, const char* name, const QString& any, const QString& accessible)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    // Added first, so a new box starts on it and CurrentFilter() reads 0 from its data.
    box->addItem(any, 0);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A length box in seconds whose minimum, 0, doubles as "no limit": Qt shows the special text only
// at the minimum, so the range has to start at the value that asks nothing.
QDoubleSpinBox* MakeLength(QWidget* parent, const char* name, const QString& none, const QString& accessible)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    box->setDecimals(2);  // as the Length column shows lengths under a minute
    box->setRange(0.0, 36000.0);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" s"));
    box->setSpecialValueText(none);  // shown at 0, which asks nothing
    // valueChanged comes with each typed digit, so the filter follows the typing instead of
    // waiting for Enter or a loss of focus.
    box->setKeyboardTracking(true);
    return box;
}

}  // namespace

namespace wavoria {

CAudioPane::CAudioPane(WavePictures* pictures, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AudioPane"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("SearchField"));
    field_->setPlaceholderText(QStringLiteral("Find by name (Ctrl+F)"));
    field_->setAccessibleName(QStringLiteral("Find by name"));
    field_->setClearButtonEnabled(true);
    // Lets eventFilter() see the field's focus and key events before the field handles them.
    field_->installEventFilter(this);

    scope_ = new QToolButton(this);
    scope_->setObjectName(QStringLiteral("SearchScope"));
    scope_->setText(QStringLiteral("All folders"));
    scope_->setCheckable(true);
    scope_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    scope_->setToolTip(QStringLiteral("Find in every folder of the last scan, not only the chosen one"));

    format_ = MakeChoice(this, "FormatFilter", QStringLiteral("Any format"), QStringLiteral("Format"));
    // Gathered first and sorted by name, since the entries should not depend on the order of
    // ReadableFormats(); the format's Major goes along as the entry's data.
    std::vector<std::pair<QString, int>> formats;
    for (const ReadableFormat& f : ReadableFormats()) formats.emplace_back(QString::fromStdString(f.Name), f.Major);
    std::sort(formats.begin(), formats.end());
    for (const auto& [name, major] : formats) format_->addItem(name, major);
    rate_ = MakeChoice(this, "RateFilter", QStringLiteral("Any rate"), QStringLiteral("Sample rate"));
    // The text is only for show; the number kept as data is what the filter compares with, so both
    // are made from the same value.
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000})
        rate_->addItem(QString::fromStdString(RateText(rate)), rate);
    channels_ = MakeChoice(this, "ChannelsFilter", QStringLiteral("Any channels"), QStringLiteral("Channels"));
    for (int n : {1, 2, 4, 6, 8}) channels_->addItem(QString::fromStdString(ChannelsText(n)), n);
    bits_ = MakeChoice(this, "BitsFilter", QStringLiteral("Any depth"), QStringLiteral("Bit depth"));
    for (int n : {8, 16, 24, 32, 64}) bits_->addItem(QStringLiteral("%1-bit").arg(n), n);
    from_ = MakeLength(this, "FromFilter", QStringLiteral("any length"), QStringLiteral("Length from"));
    to_ = MakeLength(this, "ToFilter", QStringLiteral("any length"), QStringLiteral("Length to"));
    from_->setToolTip(QStringLiteral("Only audios at least this long"));
    to_->setToolTip(QStringLiteral("Only audios at most this long"));

    list_ = new CWavoriaView(pictures, this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(field_, 1);
    row->addWidget(scope_);
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(2);
    for (QWidget* w : std::initializer_list<QWidget*>{format_, rate_, channels_, bits_, from_})
        filters->addWidget(w);
    filters->addWidget(new QLabel(QStringLiteral("\u2013"), this));
    filters->addWidget(to_);
    filters->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addLayout(filters);
    column->addWidget(list_, 1);
    // The text field's row keeps the height its controls need.
    scope_->setFixedHeight(field_->sizeHint().height());
}

void CAudioPane::SetSearchSources(AudioSearch::Sources sources)
{
    // May be called again: deleting the old search also drops the connections that have it as
    // receiver or context, so no control reports twice. On the first call the pointer is null and
    // the delete does nothing.
    delete search_;
    search_ = new AudioSearch(list_, std::move(sources), this);
    connect(field_, &QLineEdit::textChanged, search_, &AudioSearch::SetQuery);
    connect(scope_, &QToolButton::toggled, search_, &AudioSearch::SetLibraryScope);
    // The filter holds the search as a plain pointer, so it has to be set anew whenever search_ is
    // replaced. It tells the search of the chosen folder and always returns true.
    list_->SetFolderFilter([search = search_](const tag_Folder& folder) {
        search->FolderChosen(folder);
        return true;
    });
    auto filterChanged = [this] { search_->SetFilter(CurrentFilter()); };
    for (QComboBox* box : {format_, rate_, channels_, bits_})
        connect(box, &QComboBox::currentIndexChanged, search_, filterChanged);
    for (QDoubleSpinBox* box : {from_, to_}) connect(box, &QDoubleSpinBox::valueChanged, search_, filterChanged);
    // Signals only tell of later changes, so what the controls already show is handed over once
    // here. The text goes last, when scope and filter are set.
    search_->SetLibraryScope(scope_->isChecked());
    search_->SetFilter(CurrentFilter());
    search_->SetQuery(field_->text());
}

AudioFilter CAudioPane::CurrentFilter() const
{
    AudioFilter filter;
    filter.Container = format_->currentData().toInt();
    filter.SampleRate = rate_->currentData().toInt();
    filter.Channels = channels_->currentData().toInt();
    filter.Bits = bits_->currentData().toInt();
    // Rounded, not cut off, because a product such as 2.35 * 1000.0 may fall just below the whole
    // number; 2.35 s gives 2350. The top of the range, 36000 s, gives 36000000 and fits in 32
    // bits.
    filter.FromMs = static_cast<std::int32_t>(std::lround(from_->value() * 1000.0));
    filter.ToMs = static_cast<std::int32_t>(std::lround(to_->value() * 1000.0));
    return filter;
}

void CAudioPane::FocusSearch()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

// Only a plain Esc is swallowed; with a modifier held it goes on to the field, as do all other
// events, FocusIn among them. Before the sources are set there is no search to prepare, hence the
// test of search_.
bool CAudioPane::eventFilter(QObject* watched, QEvent* event)
{
    // The names are gathered for searching as soon as the field is about to be used.
    if (watched == field_ && event->type() == QEvent::FocusIn && search_) search_->PrepareSoon();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Emptying a filled field emits textChanged, which passes the empty query to the
            // search without a call here.
            field_->clear();
            list_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wavoria
