/*
 * Formats one audio record as text and shows it in a read-only field of a fixed-size modal dialog.
 * ShowRecord fills the field through Prepare and then blocks until the dialog is closed.
 */
#include "collections/DlgDataRecordProperty.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

#include "core/FolderScan.h"
#include "extras/DialogUnits.h"
#include "extras/PathText.h"

namespace wavoria {

std::string RecordPropertiesText(const CAudioDataRecord& record)
{
    // The five number lines need at most 105 characters, with eight hex digits for the type and
    // eleven characters for each int, so 160 is enough. Name and path are joined as strings
    // outside this buffer, so their length does not matter.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "Type= %08X\r\nSamplerate= %i\r\nCannels= %i\r\nTime ms= %i\r\nRefs = %i\r\n",
                  static_cast<unsigned>(record.Info.Format), record.Info.SampleRate, record.Info.Channels,
                  record.Info.LengthMs, static_cast<int>(record.Containers.size()));
    return "Filename= " + record.Name + "\r\n" + "Pathname= " + record.Path + "\r\n" +
           "Created= " + DateText(record.CreatedSec) + "\r\n" + "Modified= " + DateText(record.ModifiedSec) + "\r\n" +
           numbers;
}

CDlgDataRecordProperty::CDlgDataRecordProperty(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      text_(new QPlainTextEdit(this)),
      close_(new QPushButton(QStringLiteral("Close"), this))
{
    setWindowTitle(QStringLiteral("Properties"));
    setFixedSize(DialogUnitsToPixels(394, 124));
    text_->setObjectName(QStringLiteral("PropertiesText"));
    text_->setGeometry(DialogUnitsToPixels(7, 7, 380, 98));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    close_->setGeometry(DialogUnitsToPixels(337, 105, 50, 14));
    close_->setAutoDefault(false);
    FitTexts(this, {close_});
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgDataRecordProperty::Prepare(CAudioDataRecord* record)
{
    // A weak pointer does not keep the record alive, so ShownRecord gives null once it is freed. A
    // null record also empties the field.
    shown_ = record ? record->weak_from_this() : std::weak_ptr<CAudioDataRecord>();
    QString text;
    if (record) {
        // Paths are the file system's bytes; the field shows them decoded.
        text = PathText(RecordPropertiesText(*record));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    text_->setPlainText(text);
}

void CDlgDataRecordProperty::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    close_->setFocus(Qt::OtherFocusReason);  // the Close button starts with the focus
}

int CDlgDataRecordProperty::ShowRecord(CAudioDataRecord* record)
{
    Prepare(record);
    // Close is connected to reject, so using it returns QDialog::Rejected, which is 0.
    return exec();
}

}  // namespace wavoria
