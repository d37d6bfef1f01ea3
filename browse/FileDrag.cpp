/*
 * Converts between file paths and the URL list of a desktop drag, in both directions, and runs the
 * outgoing drag. Paths stay byte arrays throughout: FileUrl encodes them for FileDragData, which
 * DragFilesOut hands to Qt, and DroppedFilePaths decodes what a drop brings in.
 */
#include "browse/FileDrag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace wavoria {

QByteArray FileUrl(const std::string& path)
{
    return QByteArrayLiteral("file://") + QByteArray::fromStdString(path).toPercentEncoding("/");
}

std::unique_ptr<QMimeData> FileDragData(const std::vector<std::string>& paths)
{
    QByteArray urls;
    QByteArray text;
    for (const std::string& path : paths) {
        urls += FileUrl(path) + "\r\n";
        // The separator goes before each path but the first, so the text has no trailing line
        // break, unlike the URL list.
        if (!text.isEmpty()) text += '\n';
        text += QByteArray::fromStdString(path);
    }
    auto data = std::make_unique<QMimeData>();
    // Set as bytes: QMimeData::setUrls and setText would pass the paths
    // through QString, which cannot hold a name that is not UTF-8.
    data->setData(QStringLiteral("text/uri-list"), urls);
    data->setData(QStringLiteral("text/plain"), text);
    return data;
}

std::vector<std::string> DroppedFilePaths(const QMimeData& data)
{
    std::vector<std::string> paths;
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        // Trimming takes off the CR left by splitting at LF.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        QByteArray rest;
        if (line.startsWith("file:///")) {
            rest = line.mid(7);
        } else if (line.startsWith("file://localhost/")) {
            rest = line.mid(16);
        } else {
            continue;
        }
        const QByteArray path = QByteArray::fromPercentEncoding(rest);
        // A decoded %00 would cut the path short in system calls, so such an entry is dropped.
        if (!path.isEmpty() && !path.contains('\0')) paths.push_back(path.toStdString());
    }
    return paths;
}

bool OutsideOwnWindows(QPoint global)
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // A tooltip may lie under the pointer during a drag and does not count as a window of the
        // program.
        if (!window->isVisible() || window->windowType() == Qt::ToolTip) continue;
        if (window->frameGeometry().contains(global)) return false;
    }
    return true;
}

Qt::DropAction DragFilesOut(QWidget* source, const std::vector<std::string>& paths)
{
    if (paths.empty() || !source) return Qt::IgnoreAction;
    auto* drag = new QDrag(source);  // Qt deletes it once the drag is over
    // The drag takes ownership of the data, hence the release.
    drag->setMimeData(FileDragData(paths).release());
    return drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

}  // namespace wavoria
