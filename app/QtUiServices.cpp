#include "app/QtUiServices.h"
#include "extras/PathText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace wavoria {

MessageAnswer QtMessageBoxes::Show(const std::string& text, MessageButtons buttons)
{
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == MessageButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == MessageButtons::YesNoCancel) set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(buttons == MessageButtons::Ok ? QMessageBox::Warning : QMessageBox::Question,
                    QStringLiteral("Wavoria"), QString::fromStdString(text), set, QApplication::activeWindow());
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            return MessageAnswer::Ok;
    }
}

std::string QtFolderPicker::PickFolder(bool /*useLegacy*/)
{
    const QString dir = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    return dir.isEmpty() ? std::string() : PathBytes(dir);
}

}  // namespace wavoria
