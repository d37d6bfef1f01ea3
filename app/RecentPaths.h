#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QSettings;

namespace wavoria {

// A list of recently used paths, newest first, kept in a settings section
// of its own (keys "1", "2", ... in list order). Paths are the file
// system's bytes: those that are not UTF-8 are stored as byte arrays, so
// they come back unchanged.
class RecentPaths {
public:
    RecentPaths(std::string section, std::size_t capacity) : section_(std::move(section)), capacity_(capacity) {}

    const std::vector<std::string>& Paths() const { return paths_; }
    const std::string& Section() const { return section_; }

    // Puts the path first; a path already listed moves there, and the oldest
    // path beyond the capacity goes. An empty path is ignored.
    void Add(const std::string& path);
    void Remove(const std::string& path);

    // Replaces the list with the section's paths (empty ones and repeats
    // left out, at most the capacity).
    void Load(QSettings& settings);
    // Replaces the section with the list.
    void Save(QSettings& settings) const;

private:
    std::string section_;
    std::size_t capacity_;
    std::vector<std::string> paths_;
};

}  // namespace wavoria
