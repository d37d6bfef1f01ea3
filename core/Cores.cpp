/*
 * Counts cores from the calling thread's affinity mask and lowers that thread's own CPU and disk
 * priority.
 */
#include "core/Cores.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace wavoria {

unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    // Reached when the mask cannot be read, for instance with more CPUs than cpu_set_t holds; this
    // count may be 0.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

void YieldToOthers()
{
    // Linux takes "process" 0 as the calling thread for both.
    setpriority(PRIO_PROCESS, 0, 19);
    constexpr int IoprioWhoProcess = 1, IoprioClassIdle = 3, IoprioClassShift = 13;
    // glibc has no wrapper; the class sits above the 13 level bits, so 3 << 13 is 24576.
    syscall(SYS_ioprio_set, IoprioWhoProcess, 0, IoprioClassIdle << IoprioClassShift);
}

}  // namespace wavoria
