#include "core/PathHelpers.h"

namespace wavoria {

namespace {

// Index of the last separator at index 1 or more, or npos. A separator at
// index 0 (the root) never splits a path.
std::size_t LastSplit(std::string_view path)
{
    const std::size_t pos = path.rfind(CSonderRoutinen::Separator);
    return (pos == std::string_view::npos || pos == 0) ? std::string_view::npos : pos;
}

}  // namespace

std::string CSonderRoutinen::GetExtension(std::string_view name)
{
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string CSonderRoutinen::GetFileName(std::string_view path)
{
    const std::size_t pos = LastSplit(path);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string CSonderRoutinen::GetDirectory(std::string_view path)
{
    const std::size_t pos = LastSplit(path);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

}  // namespace wavoria
