#include "browse/AudioRowsModel.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <unordered_map>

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
        std::vector<int> rows(static_cast<std::size_t>(rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        std::sort(rows.begin(), rows.end(), [this](int a, int b) { return GivenPlace(a) < GivenPlace(b); });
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
    // Each row's key, computed once: a comparison reads two numbers or two
    // strings side by side, not the records.
    std::vector<std::int64_t> numbers;
    std::vector<std::string> texts;
    std::vector<char> known(n, 1);
    const bool textual = sortColumn_ == NameColumn || sortColumn_ == CommentColumn;
    if (textual)
        texts.resize(n);
    else
        numbers.resize(n);
    std::unordered_map<std::int32_t, std::int64_t> formatRanks;
    if (sortColumn_ == FormatColumn) {
        // Formats sort by their names: rank the few that occur.
        std::vector<std::pair<std::string, std::int32_t>> names;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t format = items_[i]->Info.Format;
            if (formatRanks.emplace(format, 0).second) names.emplace_back(FoldedKey(FormatName(format)), format);
        }
        std::sort(names.begin(), names.end());
        for (std::size_t r = 0; r < names.size(); ++r) formatRanks[names[r].second] = static_cast<std::int64_t>(r);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const CAudioDataRecord& r = *items_[i];
        const bool facts = FactsRead(r);
        switch (sortColumn_) {
            case NameColumn: texts[i] = FoldedKey(r.Name); break;
            case CommentColumn: texts[i] = FoldedKey(r.Comment); break;
            case WaveColumn:
            case LengthColumn: numbers[i] = r.Info.LengthMs; known[i] = facts; break;
            case FormatColumn: numbers[i] = formatRanks[r.Info.Format]; known[i] = facts; break;
            case RateColumn: numbers[i] = r.Info.SampleRate; known[i] = facts; break;
            case ChannelsColumn: numbers[i] = r.Info.Channels; known[i] = facts; break;
            case BitsColumn: numbers[i] = BitDepth(r.Info.Format); known[i] = facts && numbers[i] > 0; break;
            case SizeColumn: numbers[i] = r.Size; known[i] = r.Size >= 0; break;
            case ModifiedColumn: numbers[i] = r.ModifiedSec; known[i] = r.ModifiedSec != CAudioDataRecord::NoDate; break;
            default: break;
        }
    }
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    const bool down = sortOrder_ == Qt::DescendingOrder;
    auto less = [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        if (known[ia] != known[ib]) return known[ia] > known[ib];  // unknown values last
        if (known[ia]) {
            const int c = textual ? texts[ia].compare(texts[ib])
                                  : (numbers[ia] < numbers[ib] ? -1 : numbers[ia] > numbers[ib] ? 1 : 0);
            if (c != 0) return down ? c > 0 : c < 0;
        }
        return GivenPlace(a) < GivenPlace(b);
    };
    std::sort(rows.begin(), rows.end(), less);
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
