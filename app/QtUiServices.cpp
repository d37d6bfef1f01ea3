/*
 * Answers the program's requests for messages, paths and text with modal Qt dialogs, turning each
 * result into plain types. A call returns once the user has closed its dialog. A cancelled file or
 * folder dialog gives an empty string, and a cancelled prompt gives false. Both file dialogs are
 * set up by their own method and then run by RunFileDialog, which converts names through PathText
 * and ExistingPathBytes.
 */
#include "app/QtUiServices.h"

#include "collections/DlgPromt.h"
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
        // Ok arrives here, together with any result the cases above do not name.
        default:
            return MessageAnswer::Ok;
    }
}

std::string QtFolderPicker::PickFolder(bool /*useLegacy*/)
{
    const QString dir = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    return dir.isEmpty() ? std::string() : ExistingPathBytes(dir);
}

namespace {

// "Description (*ext)|*ext||" as a Qt name filter: "Description (*ext)".
QString QtFilter(const std::string& filter)
{
    // Field 0 is the text before the first bar; a filter without a bar comes back whole.
    return QString::fromStdString(filter).section(QLatin1Char('|'), 0, 0);
}

std::string RunFileDialog(QFileDialog& dialog, const std::string& initialName, const std::string& defaultExt)
{
    // Choosing an existing file to save to returns its name without a question from the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Drops the dot when it is the only one and comes first: ".abc" becomes "abc". In "abc" rfind
    // finds nothing, so no character is removed.
    dialog.setDefaultSuffix(PathText(defaultExt).remove(0, defaultExt.rfind('.') == 0 ? 1 : 0));
    dialog.selectFile(PathText(initialName));
    // The list is checked as well as the result, because front() needs at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return ExistingPathBytes(dialog.selectedFiles().front());
}

}  // namespace

std::string QtFileDialogs::SaveFileName(const std::string& filter, const std::string& initialName,
                                        const std::string& defaultExt, const std::string& initialDir)
{
    QFileDialog dialog(nullptr, QString(), PathText(initialDir), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog, initialName, defaultExt);
}

std::string QtFileDialogs::OpenFileName(const std::string& filter, const std::string& initialName,
                                        const std::string& defaultExt)
{
    QFileDialog dialog(nullptr, QString(), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile accepts a typed name that does not exist, so callers cannot take the result as proof
    // of a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog, initialName, defaultExt);
}

bool QtTextPrompt::Ask(const std::string& title, std::string& answer)
{
    CDlgPromt prompt(boxes_, QApplication::activeWindow());
    // Any result but 1 leaves the caller's answer as it was.
    if (prompt.Ask(title) != 1) return false;
    answer = prompt.Answer();
    return true;
}

}  // namespace wavoria
