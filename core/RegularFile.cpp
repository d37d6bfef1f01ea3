/*
 * Hands out owned descriptors for regular files, and reads the size and time a file is recognised
 * by. Both functions refuse other file types with S_ISREG, one on the descriptor it has opened,
 * the other by path.
 */
#include "core/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace wavoria {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor OpenRegularFile(const std::string& path, bool write, struct stat* st)
{
    const int access = write ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    FileDescriptor file(fd);
    if (!file) return file;
    struct stat own {};
    struct stat& status = st ? *st : own;
    // Asked of the descriptor, not the path, so the file checked is the one opened. On each
    // failure here, file closes the descriptor as it leaves scope.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
    return file;
}

bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modifiedNs)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::int64_t>(st.st_size);
    modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace wavoria
