#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

#include "browse/WavePictures.h"

namespace wavoria {

// Seams of WavePictures for tests; the program itself never includes this.
struct WavePicturesTesting {
    // While paused, the pool's worker threads take no new job (a job already
    // taken runs on).
    static void SetPaused(WavePictures& pictures, bool paused) { pictures.SetPaused(paused); }

    // The hook, when set, runs on a worker thread at the start of every job
    // with the file's path.
    static void SetHook(WavePictures& pictures, std::function<void(const std::string& path)> hook)
    {
        pictures.SetHook(std::move(hook));
    }

    // The probe, when set, runs on a worker thread after every job with the
    // file's path and the capacity (in values) that the thread's sample
    // buffer keeps for its next file.
    static void SetBufferProbe(WavePictures& pictures, std::function<void(const std::string&, std::size_t)> probe)
    {
        pictures.SetBufferProbe(std::move(probe));
    }

    // The pool's lock, held as the GUI thread or a worker holds it while it
    // changes the queue or the registry.
    static std::unique_lock<std::mutex> HoldLock(WavePictures& pictures)
    {
        return std::unique_lock<std::mutex>(pictures.mutex_);
    }
};

// Names the state in test failure messages.
inline void PrintTo(WavePictureState state, std::ostream* os)
{
    static const char* const names[] = {"None", "Queued", "Drawing", "Ready", "Failed"};
    const auto i = static_cast<std::size_t>(state);
    *os << (i < std::size(names) ? names[i] : "?");
}

}  // namespace wavoria
