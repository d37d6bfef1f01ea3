#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "core/AudioRecords.h"

class QPlainTextEdit;
class QPushButton;

namespace wavoria {

// The nine lines the properties dialog shows, each ending in "\r\n".
std::string RecordPropertiesText(const CAudioDataRecord& record);

// The modal "Properties" dialog of one audio record. The main window owns
// one for the whole run.
class CDlgDataRecordProperty : public QDialog {
    Q_OBJECT

public:
    explicit CDlgDataRecordProperty(QWidget* parent = nullptr);

    // Shows the record's properties modally; returns the dialog's result.
    int ShowRecord(CAudioDataRecord* record);
    // Fills the field for the record (what ShowRecord does before it runs).
    void Prepare(CAudioDataRecord* record);

    QPlainTextEdit* TextField() const { return text_; }
    QPushButton* CloseButton() const { return close_; }
    // The record shown last; it may be gone since.
    CAudioDataRecord* ShownRecord() const { return shown_.lock().get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::weak_ptr<CAudioDataRecord> shown_;
    QPlainTextEdit* text_;
    QPushButton* close_;
};

}  // namespace wavoria
