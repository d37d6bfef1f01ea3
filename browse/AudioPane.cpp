/*
 * Builds a pane that stacks a name field and rows of filter controls above an audio list, and
 * turns the state of those controls into requests to an AudioSearch. The constructor only creates
 * and arranges the widgets; nothing searches until SetSearchSources makes the search and connects
 * the controls to it. From then on a change to a filter control rebuilds the whole AudioFilter
 * from the widgets, which themselves hold the filter's state, while the name and the scope go to
 * the search directly. Tag names are looked up in a book handed over separately, and without one
 * the tags field asks nothing.
 */
#include "browse/AudioPane.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

#include "browse/TagsDialog.h"
#include "browse/WavoriaView.h"
#include "core/AudioFormats.h"

namespace {

// A combo box of the filter row: its first entry (data 0) asks nothing.
QComboBox* MakeChoice(QWidget* parent, const char* name, const QString& any, const QString& accessible)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    // The first item added to an empty combo box becomes the current one, so a new box starts out
    // asking nothing, and CurrentFilter reads its 0 as no demand.
    box->addItem(any, 0);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A bound of a filter row: its minimum, shown as none, asks nothing.
QDoubleSpinBox* MakeBound(QWidget* parent, const char* name, const QString& none, const QString& accessible,
                          double minimum, double maximum, const QString& suffix, int decimals = 1, double step = 1.0)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    // The decimals come before the range and the value, because the spin box rounds both to the
    // precision it has at that moment.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    // A spin box starts at 0, which a range reaching below zero would keep as a real bound;
    // starting at the minimum makes it ask nothing.
    box->setValue(minimum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setSpecialValueText(none);
    // Typing reports a new value at each keystroke, so the filter follows while a number is still
    // being entered.
    box->setKeyboardTracking(true);
    return box;
}

// A row of filters, left-aligned; none between two bounds puts a dash.
QHBoxLayout* FilterRow(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (QWidget* w : widgets) row->addWidget(w ? w : new QLabel(QStringLiteral("\u2013"), parent));
    row->addStretch(1);
    return row;
}

// A check box of a filter row; it starts unticked and so adds nothing to the filter at first.
QCheckBox* MakeOption(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(tip);
    return box;
}

}  // namespace

namespace wavoria {

// Each control is a child of the pane, which deletes it. The object names and the item data set
// here matter elsewhere: CurrentFilter reads the data, not the shown texts, so texts may change
// freely but data may not.
CAudioPane::CAudioPane(WavePictures* pictures, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AudioPane"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("SearchField"));
    field_->setPlaceholderText(QStringLiteral("Find by name (Ctrl+F)"));
    field_->setAccessibleName(QStringLiteral("Find by name"));
    field_->setClearButtonEnabled(true);
    // Lets eventFilter see the field's focus and Escape key before the field handles them.
    field_->installEventFilter(this);

    scope_ = new QToolButton(this);
    scope_->setObjectName(QStringLiteral("SearchScope"));
    scope_->setText(QStringLiteral("All folders"));
    scope_->setCheckable(true);
    scope_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    scope_->setToolTip(QStringLiteral("Find in every folder of the last scan, not only the chosen one"));

    format_ = MakeChoice(this, "FormatFilter", QStringLiteral("Any format"), QStringLiteral("Format"));
    std::vector<std::pair<QString, int>> formats;
    for (const ReadableFormat& f : ReadableFormats()) formats.emplace_back(QString::fromStdString(f.Name), f.Major);
    // Pairs compare by name first, so the formats are listed alphabetically whatever order
    // ReadableFormats gives them in.
    std::sort(formats.begin(), formats.end());
    for (const auto& [name, major] : formats) format_->addItem(name, major);
    rate_ = MakeChoice(this, "RateFilter", QStringLiteral("Any rate"), QStringLiteral("Sample rate"));
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000})
        rate_->addItem(QString::fromStdString(RateText(rate)), rate);
    channels_ = MakeChoice(this, "ChannelsFilter", QStringLiteral("Any channels"), QStringLiteral("Channels"));
    for (int n : {1, 2, 4, 6, 8}) channels_->addItem(QString::fromStdString(ChannelsText(n)), n);
    bits_ = MakeChoice(this, "BitsFilter", QStringLiteral("Any depth"), QStringLiteral("Bit depth"));
    for (int n : {8, 16, 24, 32, 64}) bits_->addItem(QStringLiteral("%1-bit").arg(n), n);
    // Two decimals, as the Length column shows lengths under a minute.
    from_ = MakeBound(this, "FromFilter", QStringLiteral("any length"), QStringLiteral("Length from"), 0, 36000,
                      QStringLiteral(" s"), 2, 0.1);
    to_ = MakeBound(this, "ToFilter", QStringLiteral("any length"), QStringLiteral("Length to"), 0, 36000,
                    QStringLiteral(" s"), 2, 0.1);
    from_->setToolTip(QStringLiteral("Only audios at least this long"));
    to_->setToolTip(QStringLiteral("Only audios at most this long"));

    tempoFrom_ = MakeBound(this, "TempoFromFilter", QStringLiteral("any tempo"), QStringLiteral("Tempo from"), 0, 999,
                           QStringLiteral(" BPM"));
    tempoTo_ = MakeBound(this, "TempoToFilter", QStringLiteral("any tempo"), QStringLiteral("Tempo to"), 0, 999,
                         QStringLiteral(" BPM"));
    halfDouble_ = MakeOption(this, "HalfDoubleFilter", QStringLiteral("\u00bd\u00d7 2\u00d7"),
                             QStringLiteral("Also audios at half or double these tempos"));
    key_ = MakeChoice(this, "KeyFilter", QStringLiteral("Any key"), QStringLiteral("Key"));
    // Around the circle of fifths, each major beside its relative minor.
    for (int step = 0; step < 12; ++step) {
        // Seven semitones make a fifth, and as 7 and 12 share no factor the twelve steps meet each
        // tonic once: 0, 7, 2, 9, 4 and so on.
        const int tonic = step * 7 % 12;
        // The relative minor lies nine semitones above its major's tonic. The data packs a key
        // into 1 to 24, keeping 0 for any key: major tonic 0 becomes 1, and its relative minor,
        // tonic 9, becomes 1 + 9 + 12 = 22.
        for (const MusicalKey key : {MusicalKey{tonic, false}, MusicalKey{(tonic + 9) % 12, true}})
            key_->addItem(QString::fromStdString(KeyText(key)), 1 + key.Tonic + (key.Minor ? 12 : 0));
    }
    compatible_ = MakeOption(this, "CompatibleFilter", QStringLiteral("compatible"),
                             QStringLiteral("Also the relative key and the keys a fifth up and down"));
    // Loudness runs through negative values and 0 is a real one, so LoudnessNone, not 0, is the
    // minimum that means no bound.
    loudFrom_ = MakeBound(this, "LoudnessFromFilter", QStringLiteral("any loudness"), QStringLiteral("Loudness from"),
                          LoudnessNone, 10, QStringLiteral(" LUFS"));
    loudTo_ = MakeBound(this, "LoudnessToFilter", QStringLiteral("any loudness"), QStringLiteral("Loudness to"),
                        LoudnessNone, 10, QStringLiteral(" LUFS"));
    type_ = MakeChoice(this, "TypeFilter", QStringLiteral("Any type"), QStringLiteral("Type"));
    // The data is the enum's own value, which CurrentFilter casts back; both types must therefore
    // differ from the 0 of the first entry.
    type_->addItem(QStringLiteral("Loop"), static_cast<int>(SoundType::Loop));
    type_->addItem(QStringLiteral("One-shot"), static_cast<int>(SoundType::OneShot));
    favourites_ = MakeOption(this, "FavouritesFilter", QStringLiteral("favourites"),
                             QStringLiteral("Only the audios marked as favourites (*)"));

    tagsField_ = new QLineEdit(this);
    tagsField_->setObjectName(QStringLiteral("TagsFilter"));
    tagsField_->setPlaceholderText(QStringLiteral("Tags"));
    tagsField_->setAccessibleName(QStringLiteral("Tags"));
    tagsField_->setToolTip(QStringLiteral("Only audios with these tags (a comma between two)"));
    tagsField_->setClearButtonEnabled(true);
    // Not made by MakeChoice, since neither entry means "no demand": 0 asks for all the tags typed
    // and 1 for any of them.
    tagsAny_ = new QComboBox(this);
    tagsAny_->setObjectName(QStringLiteral("TagsMatch"));
    tagsAny_->setAccessibleName(QStringLiteral("Tags asked"));
    tagsAny_->addItem(QStringLiteral("all of"), 0);
    tagsAny_->addItem(QStringLiteral("any of"), 1);
    tagsAny_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    list_ = new CWavoriaView(pictures, this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(field_, 1);
    row->addWidget(scope_);
    row->addWidget(tagsField_);
    row->addWidget(tagsAny_);
    // The sound's filters take two rows, so that the pane stays as narrow
    // as the format's row lets it be.
    QHBoxLayout* filters = FilterRow(this, {format_, rate_, channels_, bits_, from_, nullptr, to_});
    QHBoxLayout* tempoRow = FilterRow(this, {tempoFrom_, nullptr, tempoTo_, halfDouble_, key_, compatible_});
    QHBoxLayout* loudnessRow = FilterRow(this, {loudFrom_, nullptr, loudTo_, type_, favourites_});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(row);
    column->addLayout(filters);
    column->addLayout(tempoRow);
    column->addLayout(loudnessRow);
    column->addWidget(list_, 1);
    // The text field's row keeps the height its controls need.
    scope_->setFixedHeight(field_->sizeHint().height());
}

void CAudioPane::SetSearchSources(AudioSearch::Sources sources)
{
    // May be called again with other sources. Deleting the old search also drops the connections
    // that have it as receiver or context, so no control is left reporting twice.
    delete search_;
    search_ = new AudioSearch(list_, std::move(sources), this);
    connect(field_, &QLineEdit::textChanged, search_, &AudioSearch::SetQuery);
    connect(scope_, &QToolButton::toggled, search_, &AudioSearch::SetLibraryScope);
    // The lambda keeps its own pointer to this search, so the filter has to be set anew whenever
    // the search is replaced.
    list_->SetFolderFilter([search = search_](const tag_Folder& folder) {
        search->FolderChosen(folder);
        return true;
    });
    // The signals' arguments are ignored: whichever control changed, the complete filter is read
    // again. With search_ as context of the connections below, the lambda is not called once that
    // search is gone.
    auto filterChanged = [this] { search_->SetFilter(CurrentFilter()); };
    connect(tagsField_, &QLineEdit::textChanged, search_, filterChanged);
    for (QComboBox* box : {format_, rate_, channels_, bits_, key_, type_, tagsAny_})
        connect(box, &QComboBox::currentIndexChanged, search_, filterChanged);
    for (QDoubleSpinBox* box : {from_, to_, tempoFrom_, tempoTo_, loudFrom_, loudTo_})
        connect(box, &QDoubleSpinBox::valueChanged, search_, filterChanged);
    for (QCheckBox* box : {halfDouble_, compatible_, favourites_})
        connect(box, &QCheckBox::toggled, search_, filterChanged);
    // The controls may have been set before the search existed, and their signals are not
    // repeated, so their present state is handed over here, the name last, when scope and filter
    // are in place.
    search_->SetLibraryScope(scope_->isChecked());
    search_->SetFilter(CurrentFilter());
    search_->SetQuery(field_->text());
}

// Reads the controls afresh at each call and changes nothing. Controls left at their first entry
// or minimum yield 0 or leave the filter's default standing.
AudioFilter CAudioPane::CurrentFilter() const
{
    AudioFilter filter;
    filter.Container = format_->currentData().toInt();
    filter.SampleRate = rate_->currentData().toInt();
    filter.Channels = channels_->currentData().toInt();
    filter.Bits = bits_->currentData().toInt();
    // Rounded, not truncated, because a value such as 0.1 s has no exact binary form and a product
    // just under a whole millisecond would lose one. The boxes' limit of 36000 s gives 36,000,000
    // ms, which fits 32 bits.
    filter.FromMs = static_cast<std::int32_t>(std::lround(from_->value() * 1000.0));
    filter.ToMs = static_cast<std::int32_t>(std::lround(to_->value() * 1000.0));
    filter.TempoFrom = tempoFrom_->value();
    filter.TempoTo = tempoTo_->value();
    filter.HalfAndDouble = halfDouble_->isChecked();
    // Undoes the packing of the key box: 22 gives tonic 21 % 12 = 9 and, being above 12, minor; 1
    // gives tonic 0, major. A code of 0 leaves the key unset.
    if (const int code = key_->currentData().toInt(); code > 0)
        filter.Key = MusicalKey{(code - 1) % 12, code > 12};
    filter.CompatibleKeys = compatible_->isChecked();
    if (loudFrom_->value() > LoudnessNone) filter.LoudnessFrom = loudFrom_->value();
    if (loudTo_->value() > LoudnessNone) filter.LoudnessTo = loudTo_->value();
    filter.Type = static_cast<SoundType>(type_->currentData().toInt());
    filter.FavouritesOnly = favourites_->isChecked();
    if (tags_) {
        for (const QString& part : tagsField_->text().split(QLatin1Char(','))) {
            const std::string name = part.trimmed().toStdString();
            // Empty parts ask nothing, so a trailing comma while the next tag is being typed does
            // not alter the result.
            if (name.empty()) continue;
            const std::optional<TagBook::TagId> tag = tags_->Find(name);
            // An unknown name stays in the list as NoSuchTag. Were it dropped, a lone misspelt tag
            // would leave the list empty and the filter would ask for no tag at all.
            filter.Tags.push_back(tag ? *tag : AudioFilter::NoSuchTag);
        }
        filter.AnyTag = tagsAny_->currentData().toInt() == 1;
        if (!filter.Tags.empty()) filter.Book = tags_;
    }
    return filter;
}

// The book is kept by pointer and passed on inside the filter, so it must outlive its use here;
// null turns the tag filter off.
void CAudioPane::SetTagBook(const TagBook* tags)
{
    tags_ = tags;
    TagsChanged();
}

// To be called when the book's contents change: the filter holds tag ids looked up when it was
// built, so it must be built again to pick up new names.
void CAudioPane::TagsChanged()
{
    CompleteTags(*tagsField_, tags_);
    // A tag typed before any file had it may name one now.
    if (search_) search_->SetFilter(CurrentFilter());
}

// Works through the controls, whose signals update the search. The name field and the other
// filters are left alone and still narrow what is shown.
void CAudioPane::ShowTag(const QString& name)
{
    tagsAny_->setCurrentIndex(0);
    tagsField_->setText(name);
    scope_->setChecked(true);
}

void CAudioPane::FocusSearch()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it at once.
    field_->selectAll();
}

bool CAudioPane::eventFilter(QObject* watched, QEvent* event)
{
    // The names are gathered for searching as soon as the field is about to be used.
    if (watched == field_ && event->type() == QEvent::FocusIn && search_) search_->PrepareSoon();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Escape counts; with a modifier held the key goes on to the field as usual.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Clearing a filled field emits textChanged, which resets the search's query by the
            // same path as typing.
            field_->clear();
            list_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wavoria
