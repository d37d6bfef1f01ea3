#include "core/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/PathHelpers.h"

namespace wavoria {

namespace {

enum class EntryKind { Other, Folder, LinkedFolder };

// Follows symbolic links, as the user expects of a linked sample pack.
EntryKind KindOf(int dirFd, const dirent& entry)
{
    if (entry.d_type == DT_DIR) return EntryKind::Folder;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return EntryKind::Other;
    struct stat st {};
    bool link = entry.d_type == DT_LNK;
    if (!link) {
        if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
        if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
        link = S_ISLNK(st.st_mode);
        if (!link) return EntryKind::Other;
    }
    if (fstatat(dirFd, entry.d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return EntryKind::Other;
    return EntryKind::LinkedFolder;
}

// The path with every link resolved, or empty when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string result(real);
    std::free(real);
    return result;
}

// Whether a linked folder lies inside the walked tree, so that the walk
// reaches it through real folders too (a link back to a parent included).
bool LeadsInsideTree(const ScanContext& ctx, const std::string& linkPath)
{
    if (ctx.RealRoot.empty()) return false;
    const std::string target = RealPath(linkPath);
    if (target.size() < ctx.RealRoot.size() || target.compare(0, ctx.RealRoot.size(), ctx.RealRoot) != 0) return false;
    return target.size() == ctx.RealRoot.size() || ctx.RealRoot.back() == CSonderRoutinen::Separator ||
           target[ctx.RealRoot.size()] == CSonderRoutinen::Separator;
}

bool ReadDates(int dirFd, const char* name, FileDates& dates)
{
    struct statx sx {};
    constexpr unsigned mask = STATX_BTIME | STATX_MTIME | STATX_SIZE;
    if (statx(dirFd, name, AT_STATX_SYNC_AS_STAT, mask, &sx) != 0 &&
        statx(dirFd, name, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)  // a dangling link
        return false;
    dates.ModifiedSec = sx.stx_mtime.tv_sec;
    dates.Size = (sx.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(sx.stx_size) : -1;
    dates.CreatedSec = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    return true;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void ScanFolderTree(ScanContext& ctx, const std::string& root)
{
    ctx.Entered.clear();  // a new walk: folders entered by an earlier one count for nothing
    ctx.LinksInside.clear();
    ctx.RealRoot = RealPath(root);
    ScanItemInfo request, reply;
    request.Path = &root;
    request.Name = &root;  // the chosen folder shows its full path
    ctx.Frame->OnScanFolder(reply, request);
    ScanFolder(ctx, root, reply.Folder, reply.Item, nullptr);
    // Entered only now: a folder the real walk reached ends here at once, so
    // a link to it, or back to a parent, stays an empty folder; one the real
    // walk could not list is walked through its link. Walking them may meet
    // more such links, which join the end of the list.
    for (std::size_t i = 0; i < ctx.LinksInside.size(); ++i) {
        const ScanContext::LinkedFolder link = std::move(ctx.LinksInside[i]);
        ScanFolder(ctx, link.Path, link.Folder, link.Item, nullptr);
    }
    ctx.LinksInside.clear();
    ctx.RealRoot.clear();
}

void ScanFolder(ScanContext& ctx, const std::string& path, tag_Folder* folder, TreeItem item, TreeItem insertAfter)
{
    if (ctx.Cancel.stop_requested()) return;

    const int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;  // missing or no access: the walk goes on with the siblings
    struct stat st {};
    if (fstat(dirFd, &st) != 0 ||
        !ctx.Entered.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)).second) {
        close(dirFd);  // entered before in this walk: a link loop ends here
        return;
    }
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }

    // The entry's path and name are written into the same two strings for
    // every entry, so that listing a folder allocates nothing per entry; the
    // targets copy what they keep.
    std::string full = path;
    if (full.empty() || full.back() != CSonderRoutinen::Separator) full += CSonderRoutinen::Separator;
    const std::size_t folderLength = full.size();
    std::string nameText;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        full.resize(folderLength);
        full += name;
        nameText.assign(name);

        if (MatchesFileType(ctx, nameText)) {
            FileDates dates;
            const bool haveDates = ReadDates(dirFd, name, dates);
            ScanItemInfo request, reply;
            request.Path = &full;
            request.Name = &nameText;
            request.Folder = folder;
            request.Dates = haveDates ? &dates : nullptr;
            ctx.Frame->OnScanFile(reply, request);
            if (reply.AudioRecord && haveDates) SetRecordDates(dates, *reply.AudioRecord);
        }

        const EntryKind kind = KindOf(dirFd, *entry);
        if (kind == EntryKind::Other) continue;
        tag_Folder* childFolder = folder;
        TreeItem childItem = item;
        if (!ctx.OnePath) {
            ScanItemInfo request, reply;
            request.ParentItem = item;
            request.InsertAfter = insertAfter;
            request.Path = &full;
            request.Name = &nameText;
            ctx.Frame->OnScanFolder(reply, request);
            childFolder = reply.Folder;
            childItem = reply.Item;
        }
        if (kind == EntryKind::LinkedFolder && LeadsInsideTree(ctx, full))
            ctx.LinksInside.push_back({full, childFolder, childItem});
        else
            ScanFolder(ctx, full, childFolder, childItem, nullptr);
    }
    closedir(dir);
}

std::vector<ListedFile> ListAudioFiles(const std::string& folder, const std::string& fileTypes)
{
    std::vector<ListedFile> files;
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return files;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return files;
    }
    ScanContext ctx;
    ctx.FileTypes = fileTypes;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ListedFile file{name, {}};
        if (!MatchesFileType(ctx, file.Name)) continue;
        ReadDates(dirFd, name, file.Dates);
        files.push_back(std::move(file));
    }
    closedir(dir);
    return files;
}

int MatchesFileType(const ScanContext& ctx, std::string_view fileName)
{
    const std::size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || dot + 1 == fileName.size()) return 0;
    const std::string_view ext = fileName.substr(dot + 1);
    const std::string_view types = ctx.FileTypes;

    std::size_t pos = 0;
    for (;;) {
        const std::size_t bar = types.find('|', pos);
        if (bar == std::string_view::npos) return 0;  // text after the last bar is no type
        const std::string_view token = types.substr(pos, bar - pos);
        if (token.empty()) return 0;
        if (token.size() == ext.size()) {
            std::size_t k = 0;
            while (k < ext.size() && LowerAscii(ext[k]) == token[k]) ++k;
            if (k == ext.size()) return 1;
        }
        pos = bar + 1;
    }
}

std::string FormatFileTime(std::int64_t secondsSinceEpoch)
{
    // Month names are spelled out here: the C library's would follow the
    // user's locale, which the GUI switches on.
    static constexpr const char* Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::string();
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, " %d, %s %02d, %02d:%02d:%02d ", tm.tm_year + 1900, Months[tm.tm_mon],
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string DateText(std::int64_t secondsSinceEpoch)
{
    return secondsSinceEpoch == CAudioDataRecord::NoDate ? std::string() : FormatFileTime(secondsSinceEpoch);
}

void SetRecordDates(const FileDates& dates, CAudioDataRecord& record)
{
    record.CreatedSec = dates.CreatedSec;
    record.ModifiedSec = dates.ModifiedSec;
    record.Size = dates.Size;
}

}  // namespace wavoria
