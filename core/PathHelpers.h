#pragma once

#include <string>
#include <string_view>

namespace wavoria {

// Small path helpers; paths are the file system's bytes, separated by '/'.
class CSonderRoutinen {
public:
    static constexpr char Separator = '/';

    // The text after the first '.' (Kick.01.wav gives 01.wav), or empty.
    static std::string GetExtension(std::string_view name);
    // The text after the last separator at index 1 or more, else the whole path.
    static std::string GetFileName(std::string_view path);
    // The text before the last separator at index 1 or more, else empty.
    static std::string GetDirectory(std::string_view path);
};

}  // namespace wavoria
