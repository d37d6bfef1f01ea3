#include "browse/WavoriaView.h"

#include <QFile>
#include <QHeaderView>

namespace wavoria {

namespace {

ReportListModel::Row RowFor(CAudioDataRecord* record)
{
    return ReportListModel::Row{{QFile::decodeName(QByteArray::fromStdString(record->Name)), QStringLiteral("Wave"),
                                 QString::fromStdString(record->Comment)},
                                record,
                                0};
}

}  // namespace

CWavoriaView::CWavoriaView(QWidget* parent)
    : CReportList({QStringLiteral("Name"), QStringLiteral("Wave"), QStringLiteral("Comment")}, parent)
{
    setObjectName(QStringLiteral("AudioList"));
}

void CWavoriaView::AddRecordRow(CAudioDataRecord* record)
{
    ReportListModel::Row row = RowFor(record);
    Model()->AppendRow(std::move(row.Texts), row.Data);
}

void CWavoriaView::AddRecordRows(const tag_Folder& folder)
{
    std::vector<ReportListModel::Row> rows;
    rows.reserve(folder.Records.size());
    for (const RecordPtr& r : folder.Records) rows.push_back(RowFor(r.get()));
    Model()->AppendRows(std::move(rows));
}

bool CWavoriaView::RemoveRecordRow(const CAudioDataRecord* record)
{
    for (int row = 0; row < RowCount(); ++row)
        if (RowData(row) == record) return Model()->RemoveRowAt(row);
    return false;
}

void CWavoriaView::SetColumnWidths()
{
    const int a = (viewport()->width() - 200) / 5;
    // The list control took each width as a 16-bit value.
    auto width16 = [](int w) { return static_cast<int>(static_cast<std::int16_t>(w)); };
    setColumnWidth(0, std::max(0, width16(2 * a)));
    setColumnWidth(1, 200);
    setColumnWidth(2, std::max(0, width16(3 * a)));
}

void CWavoriaView::resizeEvent(QResizeEvent* event)
{
    CReportList::resizeEvent(event);
    SetColumnWidths();
}

}  // namespace wavoria
