#pragma once

#include <string>
#include <vector>

namespace wavoria {

// Starts program with exactly these argument bytes (names that are not valid
// text in the user's locale included), in workDir (empty: the current
// folder), without a shell and without waiting for it. A program name
// without '/' is looked up in PATH. The program gets a session of its own,
// so it outlives Wavoria and is not stopped by a Ctrl+C meant for it; its
// exit is collected in the background. Returns whether it started.
bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

// path as an absolute path (unchanged when it already is one): relative to
// the current folder, as the rest of Wavoria reads it. A relative name that
// begins with '-' so cannot reach a program as an option, and a program
// started in the file's own folder still finds it.
std::string AbsolutePath(const std::string& path);

}  // namespace wavoria
