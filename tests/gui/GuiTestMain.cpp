#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <cstdlib>
#include <filesystem>

// The headless platform, unless the environment names one; a binary whose
// tests need another platform names it, and that one is taken whatever the
// environment says (scripts/test.sh exports offscreen for every test).
#ifdef WAVORIA_TEST_PLATFORM
constexpr int PlatformOverwrites = 1;
#else
#define WAVORIA_TEST_PLATFORM "offscreen"
constexpr int PlatformOverwrites = 0;
#endif

// gtest_discover_tests runs this binary without the test's environment, so
// the headless platform is chosen here too.
int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", WAVORIA_TEST_PLATFORM, PlatformOverwrites);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const auto dir = std::filesystem::temp_directory_path() / ("wavoria-runtime-" + std::to_string(getuid()));
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    // Options and the library index are kept per user: keep the tests' own
    // away from the user's.
    char configDir[] = "/tmp/wavoria-gui-config-XXXXXX";
    if (mkdtemp(configDir)) setenv("XDG_CONFIG_HOME", configDir, 1);
    char dataDir[] = "/tmp/wavoria-gui-data-XXXXXX";
    if (mkdtemp(dataDir)) setenv("XDG_DATA_HOME", dataDir, 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(configDir, ec);
    std::filesystem::remove_all(dataDir, ec);
    return rc;
}
