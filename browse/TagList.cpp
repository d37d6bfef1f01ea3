/*
 * Counts how many files carry each tag and shows the totals as a clickable list. Refresh goes from
 * records to tag sets and from sets to tags, then rebuilds the items in name order.
 */
#include "browse/TagList.h"

#include <algorithm>
#include <vector>

#include "core/AudioRecords.h"
#include "core/TagBook.h"

namespace wavoria {

namespace {

// Holds the bare tag name for TagChosen, since an item's text also carries the count, as in "drums
// (5)".
constexpr int NameRole = Qt::UserRole + 1;

}  // namespace

CTagList::CTagList(const FolderList& folders, const TagBook& tags, QWidget* parent)
    : QListWidget(parent), folders_(folders), tags_(tags)
{
    setObjectName(QStringLiteral("TagList"));
    setAccessibleName(QStringLiteral("Tags"));
    setToolTip(QStringLiteral("A click shows the audios with the tag"));
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit TagChosen(item->data(NameRole).toString()); });
}

void CTagList::Refresh()
{
    // Files per set first: a library carries few sets, and each set's tags
    // are looked at once.
    std::vector<std::size_t> perSet(tags_.SetCount(), 0);
    // A set number at or past SetCount is skipped, as it would index outside perSet.
    for (const auto& folder : folders_)
        for (const RecordPtr& record : folder->Records)
            if (record->TagSet != TagBook::NoTags && record->TagSet < perSet.size()) ++perSet[record->TagSet];
    // A tag in two sets used by 3 and 2 files gets 5.
    std::vector<std::size_t> perTag(tags_.TagCount(), 0);
    for (TagBook::SetId set = 1; set < perSet.size(); ++set)
        if (perSet[set] > 0)
            for (TagBook::TagId tag : tags_.Tags(set)) perTag[tag] += perSet[set];
    std::vector<std::pair<std::string, std::size_t>> shown;
    for (TagBook::TagId tag = 0; tag < perTag.size(); ++tag)
        if (perTag[tag] > 0) shown.emplace_back(tags_.Name(tag), perTag[tag]);
    std::sort(shown.begin(), shown.end());
    // Deletes the old items; each new one joins the list through its parent argument.
    clear();
    for (const auto& [name, count] : shown) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(name)).arg(count), this);
        item->setData(NameRole, QString::fromStdString(name));
    }
}

}  // namespace wavoria
