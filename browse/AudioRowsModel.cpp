#include "browse/AudioRowsModel.h"

#include "core/AudioFormats.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

// What the name cell tells of its file when the pointer rests on it: what
// the picture's worker read of the file; nothing before it was read.
QVariant NameToolTip(const CAudioDataRecord& record)
{
    const std::string format = DescribeAudio(record.Info);
    if (format.empty()) return {};
    return QString::fromStdString(format);
}

}  // namespace

AudioRowsModel::AudioRowsModel(QObject* parent)
    : TypedRowsModel<RecordPtr>({QStringLiteral("Name"), QStringLiteral("Wave"), QStringLiteral("Comment")}, parent)
{
}

void AudioRowsModel::ShowFolder(const tag_Folder& folder)
{
    SetItems(folder.Records);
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
    if (role == Qt::ToolTipRole && column == NameColumn && record) return NameToolTip(*record);
    if (role != Qt::DisplayRole || !record) return {};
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

CAudioDataRecord* RecordOf(const QModelIndex& index)
{
    return index.isValid() ? index.data(RecordRole).value<CAudioDataRecord*>() : nullptr;
}

}  // namespace wavoria
