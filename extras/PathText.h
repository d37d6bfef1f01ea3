#pragma once

// Paths and names are kept as the file system's bytes; these turn them into
// text for the screen and back, the way Qt names files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace wavoria {

inline QString PathText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

inline std::string PathBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// The bytes of the existing file or folder that a file dialog names with
// text. PathText is not reversible for a name that is not valid in the
// user's locale (each bad byte shows as U+FFFD), so such a name is looked up
// among its folder's entries: the one entry that shows as that text. Where
// none or several do, the component is PathBytes of its text, as before.
std::string ExistingPathBytes(const QString& text);

}  // namespace wavoria
