/*
 * Turns the program's arguments into a CommandLine value without starting anything. Qt's parser
 * splits the options first; help and version answer at once, then the working folder is settled
 * and the remaining paths are sorted into a folder or a collections file by what they are on disk.
 * The first problem found ends the parsing with a refusal, so one error is reported at a time. The
 * caller passes a result with ExitNow set to PrintAndExit.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/CollectionCommands.h"
#include "extras/VersionStrings.h"

namespace wavoria {

namespace {

// Gives, for example, "wavoria: only one folder can be scanned" and on the next line "Try 'wavoria
// --help' for more information.", with exit code 2.
CommandLine Refuse(const QString& program, const QString& message)
{
    CommandLine line;
    line.ExitNow = true;
    line.ExitCode = kUsageExitCode;
    line.Error = program + QStringLiteral(": ") + message + QLatin1Char('\n') + QStringLiteral("Try '") + program +
                 QStringLiteral(" --help' for more information.\n");
    return line;
}

}  // namespace

int PrintAndExit(const CommandLine& line)
{
    // The temporary byte array lives until the end of the statement, so the pointer stays valid
    // while fputs reads it.
    std::fputs(line.Output.toLocal8Bit().constData(), stdout);
    std::fputs(line.Error.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return line.ExitCode;
}

QString DesktopWorkingDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, as desktops treat it.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    // With XDG_DATA_HOME set to "/srv/data" the result is "/srv/data/Wavoria"; with "data" it
    // falls back to the home folder.
    return base + QStringLiteral("/Wavoria");
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("wavoria") : QFileInfo(arguments.front()).fileName();

    QCommandLineParser parser;
    parser.setApplicationDescription(GetVersionString(kVersionFileDescription));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption workingDir(
        QStringLiteral("working-dir"),
        QStringLiteral("Make the working folders Database, Bin and Dump below DIR (default: the current directory)."),
        QStringLiteral("DIR"));
    const QCommandLineOption xdgDataDir(
        QStringLiteral("xdg-data-dir"),
        QStringLiteral("Make the working folders below $XDG_DATA_HOME/Wavoria (~/.local/share/Wavoria), as the "
                       "desktop menu starts the program."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(workingDir);
    parser.addOption(xdgDataDir);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan at start-up."),
                                 QStringLiteral("[FOLDER]"));
    parser.addPositionalArgument(QStringLiteral("FILE.wavorix"), QStringLiteral("A collections file to open."),
                                 QStringLiteral("[FILE.wavorix]"));

    // parse only reports a failure, whereas QCommandLineParser::process would print and end the
    // program itself. An unknown option is refused here even when --help is also given.
    if (!parser.parse(arguments)) return Refuse(program, parser.errorText());

    CommandLine line;
    // Answered before the checks below, so --help works even beside a path that does not exist.
    if (parser.isSet(help)) {
        line.ExitNow = true;
        line.Output = parser.helpText();
        // Qt names the running process; the arguments name the program.
        const int end = line.Output.indexOf(QLatin1Char(' '), 7);  // after "Usage: "
        // The 7 is the length of "Usage: ". In "Usage: ./build/wavoria [options]" the next space
        // is at 22, so the 15 characters from 7 on are replaced. Without such a space end is -1
        // and the text stays.
        if (line.Output.startsWith(QStringLiteral("Usage: ")) && end > 7) line.Output.replace(7, end - 7, program);
        return line;
    }
    if (parser.isSet(version)) {
        line.ExitNow = true;
        line.Output = GetVersionString(kVersionProductName) + QLatin1Char(' ') +
                      GetVersionString(kVersionProductVersion) + QLatin1Char('\n');
        return line;
    }
    if (parser.isSet(workingDir) && parser.isSet(xdgDataDir))
        return Refuse(program, QStringLiteral("--working-dir and --xdg-data-dir exclude each other"));
    if (parser.isSet(workingDir)) {
        line.WorkingDir = parser.value(workingDir);
        // An empty WorkingDir means the current directory to the caller, so "--working-dir=" must
        // not pass as a given folder.
        if (line.WorkingDir.isEmpty()) return Refuse(program, QStringLiteral("--working-dir needs a folder"));
        // A folder that does not exist yet is accepted; only an existing path of another kind is
        // refused.
        if (QFileInfo(line.WorkingDir).exists() && !QFileInfo(line.WorkingDir).isDir())
            return Refuse(program, QStringLiteral("'%1' is not a folder").arg(line.WorkingDir));
    }
    if (parser.isSet(xdgDataDir)) line.WorkingDir = DesktopWorkingDir();

    for (const QString& path : parser.positionalArguments()) {
        const QFileInfo info(path);
        if (!info.exists()) return Refuse(program, QStringLiteral("'%1': no such file or folder").arg(path));
        // Tested before the ending, so a folder named "old.wavorix" is scanned rather than opened
        // as a file. Both kinds are stored as absolute paths, which stay right if the current
        // directory changes later.
        if (info.isDir()) {
            if (!line.Folder.isEmpty()) return Refuse(program, QStringLiteral("only one folder can be scanned"));
            line.Folder = QDir::cleanPath(info.absoluteFilePath());  // no trailing separator, as the picker gives
        } else if (path.endsWith(QLatin1String(CollectionCommands::FileExtension), Qt::CaseInsensitive)) {
            if (!line.CollectionsFile.isEmpty())
                return Refuse(program, QStringLiteral("only one collections file can be opened"));
            line.CollectionsFile = info.absoluteFilePath();
        } else {
            return Refuse(program, QStringLiteral("'%1' is neither a folder nor a collections file (*%2)")
                                       .arg(path, QLatin1String(CollectionCommands::FileExtension)));
        }
    }
    return line;
}

}  // namespace wavoria
