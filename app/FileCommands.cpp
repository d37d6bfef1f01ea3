#include "app/FileCommands.h"

#include <QColorDialog>
#include <QFileDialog>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/MainFrame.h"
#include "browse/WavoriaView.h"
#include "collections/DlgDataRecordProperty.h"
#include "core/ExternalProgram.h"
#include "core/PathHelpers.h"
#include "extras/PathText.h"

namespace wavoria {

namespace fs = std::filesystem;

std::int32_t FileCommands::PickColor()
{
    const QColor c = QColorDialog::getColor(Qt::black, nullptr);
    if (!c.isValid()) return -1;
    return static_cast<std::int32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void FileCommands::ShowProperties(CAudioDataRecord* record)
{
    frame_.PropertiesDialog().ShowRecord(record);
}

int FileCommands::OpenInExternalEditor(const std::string& path)
{
    if (frame_.CurrentOptions().ExtEditor.empty()) return 0;
    // The path's own bytes, made absolute: QProcess would pass the path as
    // text, which changes a name that is not valid in the user's locale.
    const std::string file = AbsolutePath(path);
    // The result is not reported: an editor that cannot start stays silent.
    StartDetachedProgram(frame_.CurrentOptions().ExtEditor, {file}, CSonderRoutinen::GetDirectory(file));
    return 1;
}

int FileCommands::DeleteRecordFromDisk(CAudioDataRecord* record)
{
    if (!record) return 0;
    const std::string path = record->Path;
    if (frame_.Boxes().Show("Are you sure ? \r\nAction will definitely delete " + path + " from disk",
                            MessageButtons::YesNo) != MessageAnswer::Yes)
        return 0;
    std::error_code ec;
    if (!fs::remove(path, ec) || ec) return 0;

    // Held here so the record's memory stays for the row removal below, which
    // goes by identity only.
    const RecordPtr keep = record->shared_from_this();
    frame_.Document().RemoveFromAllCollections(*record);
    // The scanned folder that holds it (the back links name it).
    for (tag_Folder* folder : record->Containers) {
        if (frame_.Folders().Contains(folder)) {
            DetachRecord(*record, *folder);
            break;
        }
    }
    CWavoriaView* audios = frame_.GetAudioList();
    audios->RemoveRecordRow(record);
    audios->viewport()->repaint();
    frame_.Boxes().Show(path + " deleted from disk", MessageButtons::Ok);
    return 1;
}

void FileCommands::ShowFileInFolder(const std::string& dir, const std::string& name, const std::string& filter)
{
    // "(*ext)|*ext||" is a description and a pattern.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    const QString qtFilter =
        parts.size() >= 2 ? parts[0] + QStringLiteral(" (") + parts[1] + QLatin1Char(')') : QString();
    QFileDialog dialog(&frame_, QString(), PathText(dir), qtFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(PathText(name));
    dialog.exec();
}

}  // namespace wavoria
