/*
 * Turns a path shown as text back into bytes, component by component from the left, because each
 * folder lookup needs the bytes already built for the folders before it.
 */
#include "extras/PathText.h"

#include <dirent.h>

namespace wavoria {

namespace {

// The bytes of the one entry of folder that shows as name, or empty.
std::string EntryShownAs(const std::string& folder, const QString& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        if (PathText(entry->d_name) == name && ++matches == 1) found = entry->d_name;
    }
    closedir(dir);
    // Two names that differ only in a bad byte show alike, so a second match makes the answer
    // empty rather than a guess.
    return matches == 1 ? found : std::string();
}

}  // namespace

std::string ExistingPathBytes(const QString& text)
{
    if (!text.contains(QChar::ReplacementCharacter)) return PathBytes(text);
    std::string bytes;
    qsizetype start = 0;
    if (text.startsWith(QLatin1Char('/'))) {
        bytes.push_back('/');  // not = "/": GCC 12 -O3 warns falsely (-Wrestrict)
        start = 1;
    }
    // For "a/" the last pass, at start 2, sees an empty component and adds nothing, so the result
    // is "a/" again.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('/'), start);
        if (end < 0) end = text.size();
        const QString part = text.mid(start, end - start);
        std::string partBytes;
        if (part.contains(QChar::ReplacementCharacter)) partBytes = EntryShownAs(bytes, part);
        if (partBytes.empty()) partBytes = PathBytes(part);
        bytes += partBytes;
        if (end < text.size()) bytes += '/';
        start = end + 1;
    }
    return bytes;
}

}  // namespace wavoria
