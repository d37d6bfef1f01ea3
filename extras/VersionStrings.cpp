/*
 * Builds the fixed table of version strings and looks strings up by position, in that table or in
 * a given one.
 */
#include "extras/VersionStrings.h"

namespace wavoria {

QStringList ReadVersionStrings()
{
    return {
        QStringLiteral("V.E.L.D."),
        QStringLiteral("Wavoria - browse your audio samples"),
        QStringLiteral("1.0.0.2"),
        QStringLiteral("wavoria"),
        QStringLiteral("Copyright (C) 2026 V.E.L.D. All rights reserved."),
        QStringLiteral("wavoria"),
        QStringLiteral("Wavoria"),
        QStringLiteral("1.0.0.2"),
    };
}

int VersionStringCount()
{
    return static_cast<int>(ReadVersionStrings().size());
}

QString GetVersionString(const QStringList& table, int n)
{
    if (n < 0 || n >= table.size()) return QString();
    return table.at(n);
}

QString GetVersionString(int n)
{
    return GetVersionString(ReadVersionStrings(), n);
}

}  // namespace wavoria
