#pragma once

// Small helpers shared by the benchmark programs: a temporary folder that
// cleans up after itself, a stopwatch and the summaries of repeated runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

namespace wavoria::bench {

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder like " + pattern);
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Wall-clock seconds taken by f().
template <class F>
double TimeSeconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds (user and system) used so far by this process, and by its
// children that were waited for. On a machine shared with other work these
// stay steadier than the wall clock.
inline double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double ChildCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto seconds = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

struct Timing {
    double Wall = 0;
    double Cpu = 0;
};

// Wall-clock and CPU seconds taken by f(); cpu() says whose CPU time counts.
template <class F, class C>
Timing Measure(F&& f, C&& cpu)
{
    const double cpuStart = cpu();
    const auto start = std::chrono::steady_clock::now();
    f();
    Timing t;
    t.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.Cpu = cpu() - cpuStart;
    return t;
}

template <class F>
Timing Measure(F&& f)
{
    return Measure(std::forward<F>(f), CpuSeconds);
}

inline double Best(std::vector<double> v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// The middle value; the mean of the two middle ones for an even count.
inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

inline std::vector<double> Walls(const std::vector<Timing>& v)
{
    std::vector<double> out;
    for (const Timing& t : v) out.push_back(t.Wall);
    return out;
}

inline std::vector<double> Cpus(const std::vector<Timing>& v)
{
    std::vector<double> out;
    for (const Timing& t : v) out.push_back(t.Cpu);
    return out;
}

// One argument for /bin/sh, whatever bytes the path holds.
inline std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

}  // namespace wavoria::bench
