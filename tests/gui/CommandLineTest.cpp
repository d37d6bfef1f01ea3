/*
 * Checks how ParseCommandLine turns an argument list into a CommandLine, and how CWavoriaApp
 * starts from that result. The CommandLineTest group only parses, using paths below a TempDir so
 * that the checks on what exists meet real files and folders. The CommandLineAppTest group hands
 * the parsed line to InitInstance, then looks at the frame, the document and the working folders,
 * and ends with ExitInstance. Environment variables and the current directory belong to the whole
 * process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTreeWidgetItem>
#include <filesystem>
#include <optional>

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/WavoriaApp.h"
#include "browse/LeftView.h"
#include "core/CollectionFile.h"
#include "extras/VersionStrings.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::TempDir;

// The parser takes the whole argument list, program path first, so that path is put in front here.
// Args({}) is thus a list of one entry: a start without arguments.
QStringList Args(std::initializer_list<QString> rest)
{
    QStringList list{QStringLiteral("/usr/bin/wavoria")};
    list.append(rest);
    return list;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        // The old value has to be read before the next line overwrites it.
        if (qEnvironmentVariableIsSet(name)) old_ = qEnvironmentVariable(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, old_->toLocal8Bit());
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // No value means the variable was unset, which differs from set but empty. The destructor uses
    // this to choose between putting a value back and removing the variable.
    std::optional<QString> old_;
};

class CommandLineTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(CommandLineTest, HelpAndVersionEndTheProgramWithTheirTextOnStandardOutput)
{
    const CommandLine help = ParseCommandLine(Args({QStringLiteral("--help")}));
    EXPECT_TRUE(help.ExitNow);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Error.isEmpty());
    // Only fragments are looked for, so the rest of the help text can be reworded without breaking
    // the test.
    for (const char* word :
         {"Usage: wavoria", "--version", "--working-dir <DIR>", "--xdg-data-dir", "FOLDER", "FILE.wavorix"})
        EXPECT_TRUE(help.Output.contains(QLatin1String(word))) << word << "\n" << help.Output.toStdString();
    EXPECT_EQ(ParseCommandLine(Args({QStringLiteral("-h")})).Output, help.Output);

    // The version the about box shows; it wins over paths that would fail.
    const CommandLine version = ParseCommandLine(Args({QStringLiteral("--version"), QStringLiteral("/no/such")}));
    EXPECT_TRUE(version.ExitNow);
    EXPECT_EQ(version.ExitCode, 0);
    // The first check ties the output to the version table, the second pins the actual text, so a
    // wrong table entry is noticed too.
    EXPECT_EQ(version.Output, GetVersionString(kVersionProductName) + QStringLiteral(" ") +
                                  GetVersionString(kVersionProductVersion) + QStringLiteral("\n"));
    EXPECT_EQ(version.Output, QStringLiteral("Wavoria 1.0.0.2\n"));
}

TEST_F(CommandLineTest, ARefusedLineSaysWhyOnStandardErrorWithStatusTwo)
{
    const std::string folder = dir.MakeDir("lib");
    const std::string other = dir.MakeDir("other");
    const std::string text = dir.WriteFile("notes.txt", "x");
    const std::string set = dir.WriteFile("a.wavorix", "");
    // The extension is in capitals on purpose: the file must still count as a collections file, or
    // the case with two of them would get the "neither a folder" message instead.
    const std::string set2 = dir.WriteFile("b.WAVORIX", "");
    // Each entry has one thing wrong with it, and says is a fragment of the message expected for
    // it. Where a path is not the point of the case, it exists, so that no other refusal comes
    // first.
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {Args({QStringLiteral("--bogus")}), "Unknown option 'bogus'"},
        {Args({QStringLiteral("-z")}), "Unknown option 'z'"},
        {Args({Q(dir.Sub("missing"))}), "missing': no such file or folder"},
        {Args({Q(folder), Q(dir.Sub("gone.wavorix"))}), "gone.wavorix': no such file or folder"},
        {Args({Q(text)}), "notes.txt' is neither a folder nor a collections file (*.wavorix)"},
        {Args({Q(folder), Q(other)}), "only one folder"},
        {Args({Q(set), Q(set2)}), "only one collections file"},
        {Args({QStringLiteral("--working-dir")}), "Missing value after '--working-dir'"},
        {Args({QStringLiteral("--working-dir="), Q(folder)}), "--working-dir needs a folder"},
        {Args({QStringLiteral("--working-dir=") + Q(text)}), "notes.txt' is not a folder"},
        {Args({QStringLiteral("--working-dir=") + Q(folder), QStringLiteral("--xdg-data-dir")}), "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_TRUE(line.ExitNow);
        EXPECT_EQ(line.ExitCode, kUsageExitCode);
        // A refused line leaves standard output empty, so a script reading it gets no stray text.
        EXPECT_TRUE(line.Output.isEmpty());
        EXPECT_TRUE(line.Error.startsWith(QStringLiteral("wavoria: "))) << line.Error.toStdString();
        EXPECT_TRUE(line.Error.contains(QLatin1String(c.says))) << line.Error.toStdString();
        EXPECT_TRUE(line.Error.endsWith(QStringLiteral("Try 'wavoria --help' for more information.\n")));
    }
}

TEST_F(CommandLineTest, AFolderAndACollectionsFileAreTakenInAnyOrder)
{
    const std::string folder = dir.MakeDir("Sample Lib");
    const std::string set = dir.WriteFile("Live Set.WavoriX", "");
    // The second list swaps the order and adds a slash to the folder. Both must give the same
    // Folder, so the trailing slash has to be dropped.
    for (const QStringList& args : {Args({Q(folder), Q(set)}), Args({Q(set), Q(folder + "/")})}) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_FALSE(line.ExitNow) << line.Error.toStdString();
        EXPECT_EQ(line.Folder, Q(folder));
        EXPECT_EQ(line.CollectionsFile, Q(set));
        EXPECT_TRUE(line.WorkingDir.isEmpty());
    }
    // A relative path is taken from the current directory.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Q(dir.Path())));
    const CommandLine relative = ParseCommandLine(Args({QStringLiteral("Sample Lib")}));
    // Put back before the result is checked, since later tests share the current directory. The
    // parsed folder must already be absolute by then.
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(relative.Folder, Q(folder));
    // Nothing at all: start as before.
    const CommandLine none = ParseCommandLine(Args({}));
    EXPECT_FALSE(none.ExitNow);
    EXPECT_TRUE(none.Folder.isEmpty() && none.CollectionsFile.isEmpty() && none.WorkingDir.isEmpty());
}

TEST_F(CommandLineTest, TheWorkingFolderComesFromTheOptionOrTheUsersDataFolder)
{
    // The folder does not exist, and parsing accepts that; InitInstance makes it later. The value
    // may follow as its own argument or after an equals sign.
    const QString wanted = Q(dir.Sub("not/yet/made"));
    EXPECT_EQ(ParseCommandLine(Args({QStringLiteral("--working-dir"), wanted})).WorkingDir, wanted);
    EXPECT_EQ(ParseCommandLine(Args({QStringLiteral("--working-dir=") + wanted})).WorkingDir, wanted);

    const QString home = QDir::homePath();
    struct Case {
        // No value stands for an unset variable and QString() for one set to nothing. Both, like a
        // relative path, fall back to .local/share in the home folder.
        std::optional<QString> xdgDataHome;
        QString expected;
    } cases[] = {
        {Q(dir.Sub("data")), Q(dir.Sub("data/Wavoria"))},
        {std::nullopt, home + QStringLiteral("/.local/share/Wavoria")},
        {QString(), home + QStringLiteral("/.local/share/Wavoria")},
        {QStringLiteral("relative/data"), home + QStringLiteral("/.local/share/Wavoria")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome->toStdString() : std::string("(unset)"));
        ScopedEnv env("XDG_DATA_HOME", c.xdgDataHome.value_or(QString()));
        // ScopedEnv can only set a value, so the unset case removes the variable afterwards. The
        // guard has already saved the old value and still restores it.
        if (!c.xdgDataHome) qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(DesktopWorkingDir(), c.expected);
        EXPECT_EQ(ParseCommandLine(Args({QStringLiteral("--xdg-data-dir")})).WorkingDir, c.expected);
    }
}

class CommandLineAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ClearUserSettings();
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(cwd.Path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time cwd goes away.
    void TearDown() override { std::filesystem::current_path(oldCwd); }

    // Kept apart from dir, where the tests put their files, so that anything found in cwd was
    // written by the application.
    TempDir cwd;
    TempDir dir;
    std::filesystem::path oldCwd;
    test::FakeServices services;
};

TEST_F(CommandLineAppTest, AFolderIsScannedAtStartUpAfterTheCollectionsFileIsOpened)
{
    const std::string kick = dir.WriteFile("lib/Drums/kick.wav", "");
    dir.WriteFile("lib/Drums/snare.wav", "");
    dir.WriteFile("lib/pad.wav", "");
    const std::string saved = dir.Sub("Set.wavorix");
    {
        // This document lives only in the inner block. The application started below can therefore
        // get the collection only from the saved file.
        CWavoriaDoc other;
        CreateRecord(kick, "kick.wav", *other.AddCollection("Loops"));
        ASSERT_TRUE(SaveCollections(saved, other));
    }
    const CommandLine line = ParseCommandLine(Args({Q(dir.Sub("lib")), Q(saved)}));
    ASSERT_FALSE(line.ExitNow) << line.Error.toStdString();

    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(line));
    CMainFrame& frame = *app.MainFrame();
    // The scan can still be running when InitInstance returns, so the tree is read only after
    // ScanRunning has come down to 0.
    ASSERT_TRUE(test::WaitUntil([&] { return frame.ScanRunning() == 0; }));
    ASSERT_FALSE(frame.Folders().empty());
    EXPECT_EQ(frame.Folders().front()->Path, dir.Sub("lib"));
    ASSERT_EQ(frame.GetFolderTree()->topLevelItemCount(), 1);
    const QTreeWidgetItem* top = frame.GetFolderTree()->topLevelItem(0);
    // The number counts only files directly in the folder: pad.wav gives 1 here, while kick.wav
    // and snare.wav are counted at Drums as 2.
    EXPECT_EQ(top->text(0), Q(dir.Sub("lib")) + QStringLiteral(" (1)"));
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("Drums (2)"));
    // The title is the file name without folder and extension, which shows that Set.wavorix was
    // opened.
    EXPECT_EQ(app.Doc()->GetTitle(), "Set");
    ASSERT_EQ(app.Doc()->Collections.size(), 1u);
    // No message box: nothing went wrong.
    EXPECT_TRUE(services.Boxes.Texts.empty());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(CommandLineAppTest, TheWorkingFoldersGoBelowTheChosenFolderMadeIfMissing)
{
    const std::string data = dir.Sub("data");
    ScopedEnv env("XDG_DATA_HOME", Q(data));
    // Neither folder exists beforehand. The first case needs two levels made and ends in a slash
    // that WorkDir must not keep; the second takes its base from the variable set above.
    struct Case {
        QStringList args;
        std::string workDir;
    } cases[] = {
        {Args({QStringLiteral("--working-dir=") + Q(dir.Sub("deep/work/"))}), dir.Sub("deep/work")},
        {Args({QStringLiteral("--xdg-data-dir")}), data + "/Wavoria"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workDir);
        const CommandLine line = ParseCommandLine(c.args);
        ASSERT_FALSE(line.ExitNow) << line.Error.toStdString();
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(line));
        EXPECT_EQ(app.WorkDir, c.workDir);
        EXPECT_EQ(app.DatabaseDir, c.workDir + "/Database");
        EXPECT_EQ(app.BinDir, c.workDir + "/Bin");
        EXPECT_EQ(app.DumpDir, c.workDir + "/Dump");
        for (const std::string& d : {app.DatabaseDir, app.BinDir, app.DumpDir})
            EXPECT_TRUE(std::filesystem::is_directory(d)) << d;
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    // The current directory (the home folder for a desktop start) stays clean.
    EXPECT_TRUE(std::filesystem::is_empty(cwd.Path()));
}

}  // namespace
}  // namespace wavoria
