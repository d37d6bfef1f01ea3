#pragma once

#include <string>
#include <vector>

namespace wavoria::test {

// A fresh folder below the system's temporary folder, removed with its
// contents (permissions restored first) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + relative
    std::string Sub(const std::string& relative) const;
    // Creates the folders of relative (like mkdir -p) and returns the full path.
    std::string MakeDir(const std::string& relative) const;
    // Writes bytes to relative (folders created) and returns the full path.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
// Entry names of a folder in the order the file system returns them.
std::vector<std::string> ListingOrder(const std::string& dir);

}  // namespace wavoria::test
