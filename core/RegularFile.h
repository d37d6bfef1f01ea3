#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>

namespace wavoria {

// Owns a file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens path for reading (write false) or for replacing (write true), but
// only when it is a regular file; st, when given, receives its status. The
// open itself never waits (a FIFO without a writer, a device): anything that
// is not a regular file is closed again at once, and the descriptor is made
// blocking for the reads and writes that follow. Empty on failure.
FileDescriptor OpenRegularFile(const std::string& path, bool write, struct stat* st = nullptr);

// The size and modification time (nanoseconds since the epoch) of the file
// at path, as kept facts name the file they were made of; false when path
// names no regular file.
bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modifiedNs);

}  // namespace wavoria
