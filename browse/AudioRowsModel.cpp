#include "browse/AudioRowsModel.h"

#include "core/AudioFormats.h"
#include "core/PathHelpers.h"
#include "extras/PathText.h"

namespace wavoria {

AudioRowsModel::AudioRowsModel(QObject* parent)
    : TypedRowsModel<RecordPtr>({QStringLiteral("Name"), QStringLiteral("Wave"), QStringLiteral("Comment")}, parent)
{
}

void AudioRowsModel::ShowFolder(const tag_Folder& folder)
{
    showFolders_ = false;
    SetItems(folder.Records);
}

void AudioRowsModel::ShowRecords(std::vector<RecordPtr> records, bool showFolders)
{
    showFolders_ = showFolders;
    SetItems(std::move(records));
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
    switch (column) {
        case NameColumn:
            return PathText(record->Name);
        case WaveColumn:
            return QStringLiteral("Wave");
        case CommentColumn:
            return QString::fromStdString(record->Comment);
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
