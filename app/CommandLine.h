#pragma once

#include <QString>
#include <QStringList>

namespace wavoria {

// What the program's arguments ask for. ParseCommandLine only reads the
// arguments and the file system; it opens no window and prints nothing, so
// the caller decides where the texts go.
struct CommandLine {
    // True when the program ends without starting: --help, --version or an
    // error. ExitCode and the texts then say how.
    bool ExitNow = false;
    int ExitCode = 0;
    QString Output;  // for standard output (--help, --version)
    QString Error;   // for standard error, ending in a newline

    QString Folder;           // scanned at start-up, as "Select Folder" would
    QString CollectionsFile;  // opened at start-up, as "Open Collections" does
    // Where "Database", "Bin" and "Dump" go; empty: the current directory.
    QString WorkingDir;
};

// Exit status for a command line the program cannot follow.
constexpr int kUsageExitCode = 2;

// Reads the arguments, the first being the program. Options:
//   --help, --version
//   --working-dir=DIR    the working folders go below DIR (made if missing)
//   --xdg-data-dir       the same with DIR = $XDG_DATA_HOME/Wavoria
//                        (~/.local/share/Wavoria); the desktop entry passes it
// and at most one FOLDER and one collection file (*.wavorix), in any order.
// An unknown option, a path that does not exist or is neither a folder nor a
// collection file ends the program with kUsageExitCode.
CommandLine ParseCommandLine(const QStringList& arguments);

// For a line that ends the program: writes its texts to standard output and
// standard error and returns its exit status.
int PrintAndExit(const CommandLine& line);

// $XDG_DATA_HOME/Wavoria, or ~/.local/share/Wavoria when the variable is
// unset or not an absolute path.
QString DesktopWorkingDir();

}  // namespace wavoria
