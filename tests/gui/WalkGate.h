#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/ScanWorker.h"

namespace wavoria::test {

// Holds the scanner's walk when it is about to report the folder at path,
// until released. Going, it lets the walk go and stops it, so a failed
// assertion leaves no walk held or calling a gone gate.
class WalkGate {
public:
    WalkGate(ScanWorker& scanner, std::string path) : scanner_(scanner), path_(std::move(path))
    {
        scanner_.BeforeFolderReport = [this](const std::string& p) { Hold(p); };
    }
    ~WalkGate()
    {
        Release();
        scanner_.Stop();
        scanner_.BeforeFolderReport = nullptr;
    }
    bool Paused()
    {
        std::lock_guard lock(m_);
        return paused_;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    void Hold(const std::string& path)
    {
        if (path != path_) return;
        std::unique_lock lock(m_);
        paused_ = true;
        cv_.wait(lock, [&] { return released_; });
    }

    ScanWorker& scanner_;
    std::string path_;
    std::mutex m_;
    std::condition_variable cv_;
    bool paused_ = false;
    bool released_ = false;
};

}  // namespace wavoria::test
