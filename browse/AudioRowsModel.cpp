#include "browse/AudioRowsModel.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <thread>

#include "core/AudioFormats.h"
#include "core/Cores.h"
#include "core/PathHelpers.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

bool FactsRead(const CAudioDataRecord& r)
{
    return r.Info.Format != 0 && r.Info.SampleRate > 0;
}

// A key's place around the circle of fifths from C, each major before its
// relative minor (C, Am, G, Em, ...); -1 for none.
int FifthsPlace(const SoundTraits& traits)
{
    const std::optional<MusicalKey> key = traits.Key();
    if (!key) return -1;
    const int major = key->Minor ? (key->Tonic + 3) % 12 : key->Tonic;
    return 2 * ((major * 7) % 12) + (key->Minor ? 1 : 0);
}

// value with decimals digits after the point, whatever the locale.
QString Decimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A stated value as it is, a detected one with "≈" before it.
QString Sourced(const QString& text, FactSource source)
{
    return source == FactSource::Detected ? QStringLiteral("\u2248") + text : text;
}

// "128", "92.5": to the tenth, and no point for a whole number.
QString TempoText(const SoundTraits& traits)
{
    const std::optional<double> bpm = traits.Bpm();
    if (!bpm) return {};
    const double tenths = std::round(*bpm * 10.0) / 10.0;
    return Sourced(Decimal(tenths, tenths == std::round(tenths) ? 0 : 1), traits.TempoSource());
}

QString LevelText(std::optional<double> level)
{
    return level ? Decimal(*level, 1) : QString();
}

// Texts sort with their ASCII letters folded, so that "Kick" and "kick" sort
// together; other bytes as they are.
unsigned char Folded(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

std::string FoldedKey(const std::string& text)
{
    std::string key = text;
    for (char& c : key) c = static_cast<char>(Folded(c));
    return key;
}

// Sorting a long list splits its work in two: the first part on a thread of
// its own, the rest on the calling thread, which waits for the other. Each
// part writes only its own keys; both only read the rows and their records,
// which nothing changes while the GUI thread waits.
constexpr std::size_t LongList = 50000;  // below this a thread costs more than it saves

bool SplitWork(std::size_t n)
{
    return n >= LongList && UsableCores() >= 2;
}

// work(from, to) over [0, split) on another thread and [split, n) here.
template <class Work>
void InTwoParts(std::size_t n, std::size_t split, const Work& work)
{
    if (!SplitWork(n)) {
        work(std::size_t{0}, n);
        return;
    }
    std::thread other([&] { work(std::size_t{0}, split); });
    work(split, n);
    other.join();
}

// std::sort, a half on each thread, then the halves merged.
template <class It, class Comp>
void SortInTwoParts(It first, It last, Comp comp)
{
    const auto n = static_cast<std::size_t>(last - first);
    InTwoParts(n, n / 2, [&](std::size_t from, std::size_t to) { std::sort(first + from, first + to, comp); });
    if (SplitWork(n)) std::inplace_merge(first, first + n / 2, last, comp);
}

}  // namespace

AudioRowsModel::AudioRowsModel(QObject* parent)
    : TypedRowsModel<RecordPtr>({QStringLiteral("Name"), QStringLiteral("Wave"), QStringLiteral("Comment"),
                                 QStringLiteral("Length"), QStringLiteral("Format"), QStringLiteral("Rate"),
                                 QStringLiteral("Channels"), QStringLiteral("Bits"), QStringLiteral("Size"),
                                 QStringLiteral("Modified"), QStringLiteral("Tempo"), QStringLiteral("Key"),
                                 QStringLiteral("Loudness (LUFS)"), QStringLiteral("Peak (dBFS)"),
                                 QStringLiteral("Type"), QStringLiteral("Tags")},
                                parent)
{
}

void AudioRowsModel::ShowFolder(const tag_Folder& folder)
{
    showFolders_ = false;
    marks_.clear();
    SetItems(folder.Records);
    ApplySort();
}

void AudioRowsModel::ShowRecords(std::vector<RecordPtr> records, bool showFolders)
{
    showFolders_ = showFolders;
    marks_.clear();
    SetItems(std::move(records));
    ApplySort();
}

void AudioRowsModel::ShowResult(std::vector<RecordPtr> records, std::unordered_map<const CAudioDataRecord*, Mark> marks)
{
    showFolders_ = true;
    sortColumn_ = Unsorted;
    marks_ = std::move(marks);
    SetItems(std::move(records));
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
    const bool textual = sortColumn_ == NameColumn || sortColumn_ == CommentColumn || sortColumn_ == TagsColumn;
    static const std::string none;

    // Each row's key, made once, side by side with its place and row: most
    // comparisons then read two numbers. A number is stored so that unsigned
    // order is its order (flipped for a downward sort), a value not known
    // as the largest key (last either way). A text keeps sixteen folded
    // bytes as two numbers, its first ones; texts that share them are put in
    // order afterwards by the bytes that follow.
    struct Key {
        std::uint64_t Value;
        std::uint64_t Next;  // a text's second eight bytes
        std::uint32_t Given;
        std::uint32_t Row;
    };
    constexpr std::size_t KeyBytes = 16;
    auto textOf = [&](std::size_t row) -> const std::string& {
        const CAudioDataRecord& r = *items_[row];
        if (sortColumn_ == TagsColumn) return tags_ ? tags_->Text(r.TagSet) : none;
        return sortColumn_ == NameColumn ? r.Name : r.Comment;
    };
    // The text's folded bytes from from on, sixteen of them at most, as a
    // key: zero where the text has ended.
    auto textKey = [&](const std::string& text, std::size_t from, Key& key) {
        std::uint64_t word[2] = {0, 0};
        for (std::size_t b = from; b < std::min(text.size(), from + KeyBytes); ++b)
            word[(b - from) / 8] |= std::uint64_t{Folded(text[b])} << (56 - 8 * ((b - from) % 8));
        key.Value = down ? ~word[0] : word[0];
        key.Next = down ? ~word[1] : word[1];
    };
    std::vector<Key> keys(n);
    InTwoParts(n, n / 2, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            // The records lie all over the heap: ask for those a few rows on
            // early, and for their texts once they are in, so that the reads
            // overlap instead of waiting one after the other.
            if (i + 16 < to) __builtin_prefetch(items_[i + 16].get());
            if (textual && i + 8 < to) __builtin_prefetch(textOf(i + 8).data());
            const CAudioDataRecord& r = *items_[i];
            Key& key = keys[i];
            key.Given = GivenPlace(static_cast<int>(i));
            key.Row = static_cast<std::uint32_t>(i);
            if (textual) {
                textKey(textOf(i), 0, key);
                continue;
            }
            const bool facts = FactsRead(r);
            std::int64_t value = 0;
            bool known = facts;
            switch (sortColumn_) {
                case WaveColumn:
                case LengthColumn:
                    value = r.Info.LengthMs;
                    break;
                case FormatColumn:
                    value = r.Info.Format;
                    break;  // ranked by name below
                case RateColumn:
                    value = r.Info.SampleRate;
                    break;
                case ChannelsColumn:
                    value = r.Info.Channels;
                    break;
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
                case TempoColumn:
                    value = r.Traits.TempoCentiBpm;
                    known = value != 0;
                    break;
                case KeyColumn:
                    value = FifthsPlace(r.Traits);
                    known = value >= 0;
                    break;
                case LoudnessColumn:
                    value = r.Traits.LoudnessCentiLu;
                    known = value != SoundTraits::NoLevel;
                    break;
                case PeakColumn:
                    value = r.Traits.PeakCentiDb;
                    known = value != SoundTraits::NoLevel;
                    break;
                case TypeColumn:
                    value = static_cast<int>(r.Traits.Type);
                    known = r.Traits.Type != SoundType::Unknown;
                    break;
                default:
                    break;
            }
            key.Value = static_cast<std::uint64_t>(value);
            key.Next = known;
        }
    });
    if (!textual) {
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

    auto byKey = [](const Key& a, const Key& b) {
        if (a.Value != b.Value) return a.Value < b.Value;
        if (a.Next != b.Next) return a.Next < b.Next;
        return a.Given < b.Given;
    };
    auto alike = [](const Key& a, const Key& b) { return a.Value == b.Value && a.Next == b.Next; };
    SortInTwoParts(keys.begin(), keys.end(), byKey);

    if (textual) {
        // Texts whose keys are alike lie side by side now. Each such run
        // takes the next sixteen bytes of its texts as keys and is sorted
        // again, until the texts end; texts that are the same stay in their
        // given order. A run never spans the two parts.
        std::function<void(Key*, Key*, std::size_t)> orderRuns = [&](Key* first, Key* last, std::size_t from) {
            while (first != last) {
                Key* end = std::adjacent_find(first, last, [&](const Key& a, const Key& b) { return !alike(a, b); });
                end = end == last ? last : end + 1;
                if (end - first > 1) {
                    bool longer = false;  // a text goes on after these bytes
                    for (Key* k = first; k != end; ++k) {
                        const std::string& text = textOf(k->Row);
                        textKey(text, from, *k);
                        longer = longer || text.size() > from + KeyBytes;
                    }
                    std::sort(first, end, byKey);
                    if (longer) orderRuns(first, end, from + KeyBytes);
                }
                first = end;
            }
        };
        std::size_t split = n / 2;
        while (split > 0 && split < n && alike(keys[split - 1], keys[split])) ++split;
        InTwoParts(n, split, [&](std::size_t from, std::size_t to) {
            orderRuns(keys.data() + from, keys.data() + to, KeyBytes);
        });
    }
    std::vector<int> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i] = static_cast<int>(keys[i].Row);
    Reorder(rows);
}

bool AudioRowsModel::RemoveRecord(const CAudioDataRecord* record)
{
    for (int row = 0; row < rowCount(); ++row)
        if (ItemAt(row).get() == record) {
            // A result shows each record once; its mark goes with it, before
            // a record made later at the same place could take it.
            marks_.erase(record);
            return removeRows(row, 1);
        }
    return false;
}

void AudioRowsModel::RecordChanged(const CAudioDataRecord& record)
{
    for (int row = 0; row < rowCount(); ++row)
        if (ItemAt(row).get() == &record) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void AudioRowsModel::RowsChanged()
{
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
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
            if (const auto mark = marks_.find(record.get()); mark != marks_.end())
                return QStringLiteral("%1 %2  %3")
                    .arg(mark->second.Group)
                    .arg(mark->second.SameBytes ? QStringLiteral("=") : QStringLiteral("\u2248"))
                    .arg(PathText(record->Name));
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
        case TempoColumn:
            return TempoText(record->Traits);
        case KeyColumn: {
            const std::optional<MusicalKey> key = record->Traits.Key();
            return key ? Sourced(QString::fromStdString(KeyText(*key)), record->Traits.KeySource()) : QString();
        }
        case LoudnessColumn:
            return LevelText(record->Traits.LoudnessLufs());
        case PeakColumn:
            return LevelText(record->Traits.PeakDb());
        case TagsColumn:
            return tags_ ? QString::fromStdString(tags_->Text(record->TagSet)) : QString();
        case TypeColumn:
            switch (record->Traits.Type) {
                case SoundType::Loop:
                    return Sourced(QStringLiteral("Loop"), record->Traits.TypeSource);
                case SoundType::OneShot:
                    return Sourced(QStringLiteral("One-shot"), record->Traits.TypeSource);
                default:
                    return {};
            }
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
    if (const auto mark = marks_.find(&record); mark != marks_.end())
        lines << (mark->second.SameBytes
                      ? QStringLiteral("Byte for byte the same file as another of duplicates %1").arg(mark->second.Group)
                      : QStringLiteral("The same sound as the others of duplicates %1, in another file")
                            .arg(mark->second.Group));
    if (const std::string format = DescribeAudio(record.Info); !format.empty()) lines << QString::fromStdString(format);
    if (lines.isEmpty()) return {};
    return lines.join(QLatin1Char('\n'));
}

CAudioDataRecord* RecordOf(const QModelIndex& index)
{
    return index.isValid() ? index.data(RecordRole).value<CAudioDataRecord*>() : nullptr;
}

}  // namespace wavoria
