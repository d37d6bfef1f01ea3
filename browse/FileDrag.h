#pragma once

#include <QByteArray>
#include <QPoint>
#include <Qt>
#include <memory>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace wavoria {

// Audio files handed to other programs (a file manager, a desktop, an audio
// workstation) by the desktop's standard file drag. Paths are the file
// system's bytes; any bytes survive, also those that are not UTF-8.

// "file://" followed by the path's bytes, percent-encoded except for the
// unreserved characters and "/".
QByteArray FileUrl(const std::string& path);

// "text/uri-list": one URL per path, in the given order, each line ended by
// CR LF; "text/plain": the paths' bytes, one per line.
std::unique_ptr<QMimeData> FileDragData(const std::vector<std::string>& paths);

// The paths of the local files of a drop: the "file:" URLs of its
// "text/uri-list" (file:///path or file://localhost/path), percent-decoded
// to the file system's bytes; other URLs and comment lines are left out.
std::vector<std::string> DroppedFilePaths(const QMimeData& data);

// True when none of the program's visible windows lies under the point
// (screen coordinates): a drag there has left the program.
bool OutsideOwnWindows(QPoint global);

// Runs the standard drag of the files from source until it is dropped or
// cancelled; copying is the default action, linking is offered too. Returns
// the action the drop target took (Qt::IgnoreAction when none took it).
// Nothing happens for an empty list.
Qt::DropAction DragFilesOut(QWidget* source, const std::vector<std::string>& paths);

}  // namespace wavoria
