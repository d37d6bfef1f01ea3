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

}  // namespace wavoria
