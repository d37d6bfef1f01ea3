#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <vector>

namespace wavoria {

// Row state bit that marks the row under a drag as the drop position.
constexpr std::uint32_t DropMark = 0x80;

// Rows of a report list: the texts of each column (also what screen readers
// read), an item-data pointer owned elsewhere, and state bits.
class ReportListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        QStringList Texts;
        void* Data = nullptr;
        std::uint32_t State = 0;
    };

    explicit ReportListModel(QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int AppendRow(QStringList texts, void* data);
    bool RemoveRowAt(int row);
    void Clear();
    // Appends many rows with one reset instead of one insertion each.
    void AppendRows(std::vector<Row> rows);

    const Row& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    void* RowData(int row) const;
    std::uint32_t State(int row) const;
    void SetState(int row, std::uint32_t state);
    void SetText(int row, int column, const QString& text);

private:
    QStringList headers_;
    std::vector<Row> rows_;
};

// The report list shared by the audio list, the collections list and the
// collection window: full-row, multi-row selection, fixed row height.
class CReportList : public QTableView {
    Q_OBJECT

public:
    explicit CReportList(QStringList headers, QWidget* parent = nullptr);
    ~CReportList() override;

    // The lists share one cursor, as list windows of one class do: it is set
    // on every list that exists. GUI thread only.
    static void SetClassCursor(const QCursor& cursor);

    ReportListModel* Model() const { return model_; }
    int RowCount() const { return model_->rowCount(); }
    int AddRow(QStringList texts, void* data) { return model_->AppendRow(std::move(texts), data); }
    void DeleteAllRows() { model_->Clear(); }
    void* RowData(int row) const { return model_->RowData(row); }
    // Rows are height pixels high, or higher where the font needs more.
    void SetRowHeight(int height);

private:
    static std::vector<CReportList*>& Lists();

    ReportListModel* model_;
};

}  // namespace wavoria
