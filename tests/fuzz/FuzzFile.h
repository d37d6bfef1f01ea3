#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace wavoria::fuzz {

// The fuzz input as a file the readers open by path: an anonymous in-memory
// file, rewritten for each input, so no disk is touched and nothing is left
// behind. Its /proc path opens the file anew, as a reader would a real one.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("wavoria-fuzz", MFD_CLOEXEC))
    {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Hold(const void* bytes, std::size_t size)
    {
        if (ftruncate(fd_, 0) != 0) std::abort();
        const auto* p = static_cast<const char*>(bytes);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, p + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

}  // namespace wavoria::fuzz
