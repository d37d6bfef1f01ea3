#pragma once

#include <QString>
#include <QStringList>

namespace wavoria {

// Positions in the program's table of version strings.
enum VersionStringPosition : int {
    kVersionCompanyName = 0,
    kVersionFileDescription = 1,
    kVersionFileVersion = 2,
    kVersionInternalName = 3,
    kVersionLegalCopyright = 4,
    kVersionOriginalFilename = 5,
    kVersionProductName = 6,
    kVersionProductVersion = 7,
};

// The program's version strings, in their fixed order.
QStringList ReadVersionStrings();
int VersionStringCount();

// The string at position n of the given table, or an empty string when n is
// negative or not below the table's length.
QString GetVersionString(const QStringList& table, int n);
// The same for the program's own table.
QString GetVersionString(int n);

}  // namespace wavoria
