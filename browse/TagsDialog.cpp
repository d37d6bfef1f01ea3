/*
 * Shows and edits the tags of a fixed group of audios. Fill sorts the tags into those on every
 * record and those on only some; AddTyped and RemoveChosen pass their change to the document for
 * all the records, then call Fill again so that the lists and the field's completion follow the
 * document's tag book.
 */
#include "browse/TagsDialog.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>

#include "core/MessageBoxes.h"
#include "core/WavoriaDoc.h"

namespace wavoria {

namespace {

QListWidget* MakeList(QWidget* parent, const char* name, const QString& accessible)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(accessible);
    // Lets several tags be picked and removed in one go.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

}  // namespace

// Offers the book's tag names as completions in field, matched without regard to case. With a null
// book the completer is still set, but has no names to offer.
void CompleteTags(QLineEdit& field, const TagBook* tags)
{
    QStringList names;
    if (tags)
        for (TagBook::TagId t = 0; t < tags->TagCount(); ++t) names << QString::fromStdString(tags->Name(t));
    names.sort(Qt::CaseInsensitive);
    auto* completer = new QCompleter(names, &field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The field is the parent of its completer, so the old one is deleted before each replacement;
    // on the first call there is none, and deleting null does nothing.
    delete field.completer();
    field.setCompleter(completer);
}

CTagsDialog::CTagsDialog(CWavoriaDoc& doc, IMessageBoxes* boxes, std::vector<RecordPtr> records, QWidget* parent)
    : QDialog(parent), doc_(doc), boxes_(boxes), records_(std::move(records))
{
    setObjectName(QStringLiteral("TagsDialog"));
    // Reads the member records_, because the parameter was moved from in the initialiser list.
    setWindowTitle(records_.size() == 1 ? QStringLiteral("Tags of 1 audio")
                                        : QStringLiteral("Tags of %1 audios").arg(records_.size()));
    shared_ = MakeList(this, "SharedTags", QStringLiteral("Tags of every audio"));
    partial_ = MakeList(this, "PartialTags", QStringLiteral("Tags of some audios"));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("TagField"));
    field_->setPlaceholderText(QStringLiteral("New tag"));
    field_->setAccessibleName(QStringLiteral("New tag"));
    add_ = new QPushButton(QStringLiteral("&Add"), this);
    add_->setObjectName(QStringLiteral("AddTag"));
    add_->setDefault(true);
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    remove_->setObjectName(QStringLiteral("RemoveTags"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* lists = new QHBoxLayout;
    for (const auto& [label, list] : {std::pair<const char*, QListWidget*>{"On every audio", shared_},
                                      std::pair<const char*, QListWidget*>{"On some of them", partial_}}) {
        auto* column = new QVBoxLayout;
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setBuddy(list);
        column->addWidget(caption);
        column->addWidget(list);
        lists->addLayout(column);
    }
    auto* entry = new QHBoxLayout;
    entry->addWidget(field_, 1);
    entry->addWidget(add_);
    entry->addWidget(remove_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(entry);
    layout->addWidget(buttons);

    // Enter in the field presses Add, the default button.
    connect(add_, &QPushButton::clicked, this, &CTagsDialog::AddTyped);
    connect(remove_, &QPushButton::clicked, this, &CTagsDialog::RemoveChosen);
    // Close carries the reject role, so it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Needs both lists and the field, so it runs only after they are built.
    Fill();
    field_->setFocus();
}

// The raw pointers are borrowed from records_, which keeps its handles while the dialog lives.
std::vector<CAudioDataRecord*> CTagsDialog::Records() const
{
    std::vector<CAudioDataRecord*> records;
    for (const RecordPtr& r : records_) records.push_back(r.get());
    return records;
}

void CTagsDialog::Fill()
{
    const TagBook& book = doc_.Tags();
    // How many of the files carry each tag.
    std::map<std::string, std::size_t> counts;
    for (const RecordPtr& r : records_)
        for (const std::string& name : book.Names(r->TagSet)) ++counts[name];
    // Of 3 files, a tag counted 3 times goes to shared_, one counted twice to partial_. Without
    // records both lists stay empty.
    shared_->clear();
    partial_->clear();
    for (const auto& [name, count] : counts)
        (count == records_.size() ? shared_ : partial_)->addItem(QString::fromStdString(name));
    CompleteTags(*field_, &book);
}

void CTagsDialog::AddTyped()
{
    // Trimmed before the check, so blanks around the name neither count in it nor end up in the
    // tag.
    const std::string text = field_->text().trimmed().toStdString();
    // An empty refusal means the name is accepted. A refused one stays in the field to be
    // corrected, and without boxes_ nothing is shown.
    if (const std::string refusal = TagBook::Refusal(text); !refusal.empty()) {
        if (boxes_) boxes_->Show(refusal, MessageButtons::Ok);
        return;
    }
    doc_.ChangeTags(Records(), {text}, {});
    field_->clear();
    Fill();
}

void CTagsDialog::RemoveChosen()
{
    // The names are copied out first, since Fill deletes the items they come from. An item's text
    // here is the tag name alone, without a count.
    std::vector<std::string> names;
    for (QListWidget* list : {shared_, partial_})
        for (const QListWidgetItem* item : list->selectedItems()) names.push_back(item->text().toStdString());
    if (names.empty()) return;
    // A tag picked in partial_ is also removed through the full set of records, not just those
    // that carry it.
    doc_.ChangeTags(Records(), {}, names);
    Fill();
}

}  // namespace wavoria
