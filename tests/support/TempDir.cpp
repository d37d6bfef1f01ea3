/*
 * Gives a test its own folder on disk and the helpers to fill and inspect it. The constructor
 * creates the folder, the member helpers build paths below it, and the destructor unlocks and
 * deletes the tree. Setup failures throw, while file errors during removal are ignored.
 */
#include "tests/support/TempDir.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace wavoria::test {

TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "wavoria-test-XXXXXX").string();
    // Replaces the six X's in place, so the string must be writable and holds the real name
    // afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests make folders unreadable; give them back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because changing permissions follows them and could alter a folder
        // outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk visits entries below the root but not the root itself.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::Sub(const std::string& relative) const
{
    return path_ + "/" + relative;
}

std::string TempDir::MakeDir(const std::string& relative) const
{
    const std::string full = Sub(relative);
    fs::create_directories(full);
    return full;
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const std::string full = Sub(relative);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open too, since the stream stays in its failed state through the write.
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ListingOrder(const std::string& dir)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

}  // namespace wavoria::test
