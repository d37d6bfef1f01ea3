#include "core/ExternalProgram.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

extern char** environ;

namespace wavoria {

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ok_ = posix_spawnattr_init(&attr_) == 0;
        actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
        ok_ = ok_ && actionsOk_;
    }
    ~SpawnSetup()
    {
        if (actionsOk_) posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The program starts as from a fresh login: its own session, no signal
    // blocked, every signal with its default action (Wavoria's handlers and
    // ignored signals are not the editor's business).
    bool Prepare(const std::string& workDir)
    {
        if (!ok_) return false;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        if (posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) !=
                0 ||
            posix_spawnattr_setsigmask(&attr_, &none) != 0 || posix_spawnattr_setsigdefault(&attr_, &all) != 0)
            return false;
        return workDir.empty() || posix_spawn_file_actions_addchdir_np(&actions_, workDir.c_str()) == 0;
    }

    const posix_spawnattr_t* Attr() const { return &attr_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
    bool actionsOk_ = false;
};

}  // namespace

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir)
{
    if (program.empty()) return false;
    SpawnSetup setup;
    if (!setup.Prepare(workDir)) return false;

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ) != 0) return false;
    // Collects the exit, so that no finished editor stays behind as a zombie
    // for as long as Wavoria runs. The thread only waits.
    try {
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the finished editor stays a zombie until Wavoria ends.
    }
    return true;
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd(256, '\0');
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) return "./" + path;  // still no option, and the same file
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(cwd.find('\0'));
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + path;
}

}  // namespace wavoria
