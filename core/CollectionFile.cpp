#include "core/CollectionFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "core/PathHelpers.h"
#include "core/RegularFile.h"

namespace wavoria {

namespace {

constexpr std::string_view Crlf = "\r\n";

void AppendInt(std::string& out, long long value)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", value);
    out.append(buf, static_cast<std::size_t>(n));
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A collection file reached through a link is updated where it really lives.
// The links are followed one by one rather than with realpath(), which gives
// up on a link whose file was deleted; saving would then replace the link.
std::string ResolveTarget(const std::string& path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return target;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() != '/') {  // relative to the folder that holds the link
            const std::size_t slash = target.rfind('/');
            if (slash != std::string::npos) link.insert(0, target, 0, slash + 1);
        }
        target = std::move(link);
    }
    return path;  // a loop of links
}

// The temporary files of a save are named SaveTempPrefix and six letters or
// digits.
constexpr std::string_view SaveTempPrefix = ".wavoria-save-";
constexpr std::size_t SaveTempSuffixLength = 6;
constexpr std::string_view SuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// An orphan is removed only when it is this old as well as unlocked: the
// moment between a save creating its file and locking it stays safe.
constexpr std::time_t OrphanAgeSeconds = 10 * 60;

std::string RandomSuffix()
{
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
                                        counter.fetch_add(1)};
    std::string suffix(SaveTempSuffixLength, 'x');
    for (char& c : suffix) c = SuffixLetters[random() % SuffixLetters.size()];
    return suffix;
}

bool IsSaveTempName(std::string_view name)
{
    if (name.size() != SaveTempPrefix.size() + SaveTempSuffixLength ||
        name.substr(0, SaveTempPrefix.size()) != SaveTempPrefix)
        return false;
    for (char c : name.substr(SaveTempPrefix.size()))
        if (SuffixLetters.find(c) == std::string_view::npos) return false;
    return true;
}

// Removes, from folder only, the temporary files that saves killed before
// their rename left behind: regular files of this user with our name
// pattern, not changed for a while and not locked by a save in progress.
void RemoveOrphanTemps(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!IsSaveTempName(entry->d_name)) continue;
        const std::string candidate = folder + entry->d_name;
        const int fd = open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        const bool orphan = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
                            now - opened.st_mtime >= OrphanAgeSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                            lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                            named.st_ino == opened.st_ino;
        if (orphan) unlink(candidate.c_str());
        close(fd);
    }
    closedir(dir);
}

// Makes the rename (and the removals) last through a crash.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Opens path for reading when it is a regular file of at most maxBytes, with
// its status in st. Not blocking: opening a pipe waits for a writer, and a
// device may never end.
FileDescriptor OpenCollectionFile(const std::string& path, std::uint64_t maxBytes, struct stat& st)
{
    FileDescriptor file = OpenRegularFile(path, false, &st);
    if (file && static_cast<std::uint64_t>(st.st_size) > maxBytes) return {};
    return file;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::uint64_t maxBytes)
{
    struct stat st {};
    const FileDescriptor file = OpenCollectionFile(path, maxBytes, st);
    if (!file) return false;
    text.clear();
    if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(file.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) return false;  // grew while being read
        text.append(buf, static_cast<std::size_t>(n));
    }
    // The text ends at its first zero byte.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return true;
}

// Only "not there" marks a file missing; a file that exists but cannot be
// read says nothing. stat() resolves the path as an open for reading does and
// fails on a missing file with the same errors, but spares the open and the
// close (nearly half the time of a load of many files) and never opens a pipe
// or a device.
bool FileIsMissing(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
}

// C's atoi without its undefined behaviour on overflow.
std::int32_t AtoiColor(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const long long v = std::strtoll(p, nullptr, 10);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The reader's walk over a file's text: onCollection(name) for each block
// with a header, then onEntry(path, colorText, comment) for each entry of it
// that has all three elements. The load and the check before a save share it,
// so what the check expects is what a load does.
template <typename OnCollection, typename OnEntry>
void WalkCollectionsText(std::string_view text, OnCollection&& onCollection, OnEntry&& onEntry)
{
    std::ptrdiff_t p = 0;
    std::string block, count, name, entry, path, colorText, comment;
    for (;;) {
        ExtractElement(text, "<collection>", "</collection>", block, p);
        if (p == -1) break;
        std::ptrdiff_t q = 0;
        count.clear();
        name.clear();
        ExtractElement(block, "<count>", "</count>", count, q);
        if (q != -1) ExtractElement(block, "<name>", "</name>", name, q);
        if (q != -1) {
            onCollection(name);
            std::ptrdiff_t r = 0;
            for (;;) {
                ExtractElement(block, "<file>", "</file>", entry, r);
                if (r == -1) break;
                std::ptrdiff_t s = 0;
                path.clear();
                colorText.clear();
                comment.clear();
                ExtractElement(entry, "<spn>", "</spn>", path, s);
                if (s != -1) ExtractElement(entry, "<color>", "</color>", colorText, s);
                if (s != -1) ExtractElement(entry, "<comment>", "</comment>", comment, s);
                if (s != -1) onEntry(path, colorText, comment);
                entry.clear();
            }
        }
        block.clear();
    }
}

void ReadEntry(CWavoriaDoc& doc, tag_Folder& collection, const FolderList* scannedFolders, std::string& path,
               const std::string& colorText, std::string& comment)
{
    CAudioDataRecord* record = scannedFolders ? FindRecordByPath(*scannedFolders, path) : nullptr;
    if (!record) record = FindRecordByPath(doc.Collections, path);
    if (record) {
        AttachRecord(collection, *record);
    } else {
        std::string name = CSonderRoutinen::GetFileName(path);
        record = CreateRecord(path, std::move(name), collection);
    }
    if (FileIsMissing(path)) record->SetFlag(FileMissing);
    record->Comment = std::move(comment);
    record->Color = AtoiColor(colorText);
}

}  // namespace

void ExtractElement(std::string_view text, std::string_view startTag, std::string_view endTag, std::string& content,
                    std::ptrdiff_t& pos)
{
    if (pos < 0 || static_cast<std::size_t>(pos) >= text.size()) {
        pos = -1;
        return;
    }
    const std::size_t start = text.find(startTag, static_cast<std::size_t>(pos));
    if (start == std::string_view::npos) {
        pos = -1;
        return;
    }
    const std::size_t end = text.find(endTag, start);
    if (end == std::string_view::npos) {
        content.clear();
        pos = -1;
        return;
    }
    const std::size_t from = start + startTag.size();
    // An end tag inside the start tag ("<a>" ... "a>") leaves nothing between them.
    content.assign(end > from ? text.substr(from, end - from) : std::string_view());
    pos = static_cast<std::ptrdiff_t>(end + endTag.size());
}

std::string_view FindCollectionTag(std::string_view text)
{
    // Every tag FormatCollections writes and the loader searches for.
    static constexpr std::string_view Tags[] = {
        "<collection>", "</collection>", "<count>", "</count>", "<name>",   "</name>",   "<file>",
        "</file>",      "<spn>",         "</spn>",  "<color>",  "</color>", "<comment>", "</comment>",
    };
    for (std::string_view tag : Tags)
        if (text.find(tag) != std::string_view::npos) return tag;
    return {};
}

std::string FormatCollections(const CWavoriaDoc& doc)
{
    std::string out;
    for (const auto& c : doc.Collections) {
        out += "<collection>";
        out += Crlf;
        out += "<count>";
        AppendInt(out, static_cast<long long>(c->Records.size()));
        out += "</count><name>";
        out += c->Name;
        out += "</name>";
        for (const RecordPtr& r : c->Records) {
            out += Crlf;
            out += "<file>";
            out += Crlf;
            out += "<spn>";
            out += r->Path;
            out += "</spn><color>";
            AppendInt(out, r->Color);
            out += "</color><comment>";
            out += r->Comment;
            out += "</comment>";
            out += Crlf;
            out += "</file>";
        }
        out += Crlf;
        out += "</collection>";
    }
    return out;
}

bool SaveCollections(const std::string& path, CWavoriaDoc& doc)
{
    const std::string text = FormatCollections(doc);
    const std::string target = ResolveTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);

    // A fresh file beside the target, created with the user's umask. Its short
    // name fits wherever the target's name does, and the lock held on it
    // until the rename tells a save of another instance that it is in use.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder;
        temp += SaveTempPrefix;
        temp += RandomSuffix();
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return false;
    flock(fd, LOCK_EX | LOCK_NB);

    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    if (!written || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        close(fd);
        return false;
    }
    const bool closed = close(fd) == 0;
    const int closeError = errno;  // what the caller reports when the close failed
    RemoveOrphanTemps(folder);
    SyncFolder(folder);
    if (!closed) {
        errno = closeError;
        return false;
    }
    doc.SetModifiedFlag(false);
    return true;
}

bool CanReadCollectionFile(const std::string& path, std::uint64_t maxBytes)
{
    struct stat st {};
    return static_cast<bool>(OpenCollectionFile(path, maxBytes, st));
}

bool LoadCollections(CWavoriaDoc& doc, const std::string& path, const FolderList* scannedFolders, IMessageBoxes& boxes,
                     std::uint64_t maxBytes)
{
    std::string text;
    if (!ReadWholeFile(path, text, maxBytes)) {
        boxes.Show("coud not open file", MessageButtons::Ok);
        return false;
    }
    tag_Folder* collection = nullptr;
    WalkCollectionsText(
        text, [&](std::string& name) { collection = doc.AddCollection(std::move(name)); },
        [&](std::string& path, const std::string& colorText, std::string& comment) {
            ReadEntry(doc, *collection, scannedFolders, path, colorText, comment);
        });
    return true;
}

std::vector<ReadCollection> ReadCollectionsText(std::string_view text)
{
    std::vector<ReadCollection> collections;
    WalkCollectionsText(
        text.substr(0, text.find('\0')),
        [&](std::string& name) {
            collections.push_back({std::move(name), {}});
        },
        [&](std::string& path, const std::string& colorText, std::string& comment) {
            collections.back().Entries.push_back({std::move(path), AtoiColor(colorText), std::move(comment)});
        });
    return collections;
}

}  // namespace wavoria
