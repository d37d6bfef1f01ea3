#include "browse/AudioRowsModel.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <string_view>

#include "core/AudioFormats.h"
#include "core/PathHelpers.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

bool FactsRead(const CAudioDataRecord& r)
{
    return r.Info.Format != 0 && r.Info.SampleRate > 0;
}

// A text's sort key: ASCII letters folded, so that "Kick" and "kick" sort
// together; other bytes as they are.
std::string FoldedKey(const std::string& text)
{
    std::string key = text;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

AudioRowsModel::AudioRowsModel(QObject* parent)
    : TypedRowsModel<RecordPtr>({QStringLiteral("Name"), QStringLiteral("Wave"), QStringLiteral("Comment"),
                                 QStringLiteral("Length"), QStringLiteral("Format"), QStringLiteral("Rate"),
                                 QStringLiteral("Channels"), QStringLiteral("Bits"), QStringLiteral("Size"),
                                 QStringLiteral("Modified")},
                                parent)
{
}

void AudioRowsModel::ShowFolder(const tag_Folder& folder)
{
    showFolders_ = false;
    SetItems(folder.Records);
    ApplySort();
}

void AudioRowsModel::ShowRecords(std::vector<RecordPtr> records, bool showFolders)
{
    showFolders_ = showFolders;
    SetItems(std::move(records));
    ApplySort();
}

void AudioRowsModel::SortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount) column = Unsorted;
    sortColumn_ = column;
    sortOrder_ = order;
    if (column == Unsorted) {
        std::vector<std::pair<std::uint32_t, int>> given(static_cast<std::size_t>(rowCount()));
        for (int row = 0; row < rowCount(); ++row) given[static_cast<std::size_t>(row)] = {GivenPlace(row), row};
        std::sort(given.begin(), given.end());
        std::vector<int> rows;
        rows.reserve(given.size());
        for (const auto& g : given) rows.push_back(g.second);
        Reorder(rows);
        return;
    }
    ApplySort();
}

void AudioRowsModel::FactsChanged()
{
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    if (sortColumn_ == WaveColumn || sortColumn_ >= FirstFactColumn) ApplySort();
}

void AudioRowsModel::RowsMovedByHand()
{
    sortColumn_ = Unsorted;
}

void AudioRowsModel::ApplySort()
{
    if (sortColumn_ == Unsorted || rowCount() < 2) return;
    const auto n = static_cast<std::size_t>(rowCount());
    const bool down = sortOrder_ == Qt::DescendingOrder;
    const bool textual = sortColumn_ == NameColumn || sortColumn_ == CommentColumn;

    // Each row's key, made once, side by side with its place and row: most
    // comparisons then read two numbers. A number is stored so that unsigned
    // order is its order (flipped for a downward sort), a value not known
    // as the largest key (last either way). A text keeps its first sixteen
    // folded bytes as two numbers, the rest in one buffer for ties.
    struct Key {
        std::uint64_t Value;
        std::uint64_t Next;  // a text's bytes 8 to 15
        std::uint32_t Given;
        std::uint32_t Row;
    };
    std::vector<Key> keys(n);
    std::string folded;
    std::vector<std::uint32_t> starts;
    if (textual) {
        starts.reserve(n + 1);
        folded.reserve(n * 24);  // a usual name's length; it grows if need be
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The records lie all over the heap: ask for those a few rows on
        // early, and for their texts once they are in, so that the reads
        // overlap instead of waiting one after the other.
        if (i + 16 < n) __builtin_prefetch(items_[i + 16].get());
        if (textual && i + 8 < n) {
            const CAudioDataRecord& ahead = *items_[i + 8];
            __builtin_prefetch((sortColumn_ == NameColumn ? ahead.Name : ahead.Comment).data());
        }
        const CAudioDataRecord& r = *items_[i];
        Key& key = keys[i];
        key.Given = GivenPlace(static_cast<int>(i));
        key.Row = static_cast<std::uint32_t>(i);
        if (textual) {
            const std::string& text = sortColumn_ == NameColumn ? r.Name : r.Comment;
            starts.push_back(static_cast<std::uint32_t>(folded.size()));
            const std::size_t at = folded.size();
            folded.append(text);
            std::uint64_t prefix[2] = {0, 0};
            for (std::size_t b = 0; b < text.size(); ++b) {
                char& c = folded[at + b];
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                if (b < 16) prefix[b / 8] |= std::uint64_t{static_cast<unsigned char>(c)} << (56 - 8 * (b % 8));
            }
            key.Value = down ? ~prefix[0] : prefix[0];
            key.Next = down ? ~prefix[1] : prefix[1];
            continue;
        }
        const bool facts = FactsRead(r);
        std::int64_t value = 0;
        bool known = facts;
        switch (sortColumn_) {
            case WaveColumn:
            case LengthColumn: value = r.Info.LengthMs; break;
            case FormatColumn: value = r.Info.Format; break;  // ranked by name below
            case RateColumn: value = r.Info.SampleRate; break;
            case ChannelsColumn: value = r.Info.Channels; break;
            case BitsColumn:
                value = BitDepth(r.Info.Format);
                known = facts && value > 0;
                break;
            case SizeColumn:
                value = r.Size;
                known = r.Size >= 0;
                break;
            case ModifiedColumn:
                value = r.ModifiedSec;
                known = r.ModifiedSec != CAudioDataRecord::NoDate;
                break;
            default: break;
        }
        key.Value = static_cast<std::uint64_t>(value);
        key.Next = known;
    }
    if (textual) {
        starts.push_back(static_cast<std::uint32_t>(folded.size()));
    } else {
        // Formats sort by their names: the few that occur get their ranks.
        std::vector<std::pair<std::string, std::uint64_t>> formats;
        if (sortColumn_ == FormatColumn) {
            for (const Key& key : keys)
                if (std::none_of(formats.begin(), formats.end(), [&](const auto& f) { return f.second == key.Value; }))
                    formats.emplace_back(FoldedKey(FormatName(static_cast<std::int32_t>(key.Value))), key.Value);
            std::sort(formats.begin(), formats.end());
        }
        for (Key& key : keys) {
            auto value = static_cast<std::int64_t>(key.Value);
            if (!formats.empty())
                value = std::find_if(formats.begin(), formats.end(), [&](const auto& f) { return f.second == key.Value; }) -
                        formats.begin();
            const std::uint64_t ordered = static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
            // The largest key is the unknown's: known values stop one below it.
            key.Value = key.Next == 0 ? UINT64_MAX : std::min(down ? ~ordered : ordered, UINT64_MAX - 1);
            key.Next = 0;
        }
    }

    auto tail = [&](const Key& k) {
        const std::uint32_t from = std::min(starts[k.Row] + 16, starts[k.Row + 1]);
        return std::string_view(folded).substr(from, starts[k.Row + 1] - from);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.Value != b.Value) return a.Value < b.Value;
        if (a.Next != b.Next) return a.Next < b.Next;
        if (textual) {
            const int c = tail(a).compare(tail(b));
            if (c != 0) return down ? c > 0 : c < 0;
        }
        return a.Given < b.Given;
    });
    std::vector<int> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i] = static_cast<int>(keys[i].Row);
    Reorder(rows);
}

bool AudioRowsModel::RemoveRecord(const CAudioDataRecord* record)
{
    for (int row = 0; row < rowCount(); ++row)
        if (ItemAt(row).get() == record) return removeRows(row, 1);
    return false;
}

void AudioRowsModel::RecordChanged(const CAudioDataRecord& record)
{
    for (int row = 0; row < rowCount(); ++row)
        if (ItemAt(row).get() == &record) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

CAudioDataRecord* AudioRowsModel::RecordAt(int row) const
{
    return row >= 0 && row < rowCount() ? ItemAt(row).get() : nullptr;
}

QVariant AudioRowsModel::CellData(int row, int column, int role) const
{
    const RecordPtr& record = ItemAt(row);
    // A plain pointer: it fits in the QVariant, where a shared_ptr would be
    // allocated on the heap for every painted cell.
    if (role == RecordRole) return QVariant::fromValue(record.get());
    if (!record) return {};
    if (role == Qt::ToolTipRole) return column == NameColumn ? NameToolTip(*record) : QVariant();
    if (role != Qt::DisplayRole) return {};
    const bool facts = FactsRead(*record);
    const AudioInfo& info = record->Info;
    switch (column) {
        case NameColumn:
            return PathText(record->Name);
        case WaveColumn:
            return QStringLiteral("Wave");
        case CommentColumn:
            return QString::fromStdString(record->Comment);
        case LengthColumn:
            return facts ? QString::fromStdString(LengthText(info.LengthMs)) : QString();
        case FormatColumn:
            return facts ? QString::fromStdString(FormatName(info.Format)) : QString();
        case RateColumn:
            return facts ? QString::fromStdString(RateText(info.SampleRate)) : QString();
        case ChannelsColumn:
            return facts && info.Channels > 0 ? QString::fromStdString(ChannelsText(info.Channels)) : QString();
        case BitsColumn: {
            const std::int32_t bits = facts ? BitDepth(info.Format) : 0;
            return bits > 0 ? QString::number(bits) : QString();
        }
        case SizeColumn:
            return record->Size >= 0 ? QLocale::system().formattedDataSize(record->Size, 1, QLocale::DataSizeTraditionalFormat)
                                     : QString();
        case ModifiedColumn:
            // Compact and in the order it sorts; the properties show the long form.
            return record->ModifiedSec == CAudioDataRecord::NoDate
                       ? QString()
                       : QDateTime::fromSecsSinceEpoch(record->ModifiedSec).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        default:
            return {};
    }
}

QVariant AudioRowsModel::NameToolTip(const CAudioDataRecord& record) const
{
    // One line per fact about the file; no lines, no tooltip. The format is
    // what the picture's worker read of the file: nothing before it was read.
    QStringList lines;
    if (showFolders_) lines << PathText(CSonderRoutinen::GetDirectory(record.Path));
    if (const std::string format = DescribeAudio(record.Info); !format.empty()) lines << QString::fromStdString(format);
    if (lines.isEmpty()) return {};
    return lines.join(QLatin1Char('\n'));
}

CAudioDataRecord* RecordOf(const QModelIndex& index)
{
    return index.isValid() ? index.data(RecordRole).value<CAudioDataRecord*>() : nullptr;
}

}  // namespace wavoria
