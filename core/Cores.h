#pragma once

namespace wavoria {

// The number of cores this process may run on: its CPU affinity, which
// taskset or a container's CPU set narrows and std::thread::hardware_concurrency
// does not see. At least 1.
unsigned UsableCores();

// Puts the calling thread (not the process) last in line for the CPU, at
// niceness 19, and for the disk, in the idle I/O class: work nobody waits
// for, such as analysing a library, then takes only what is left over.
void YieldToOthers();

}  // namespace wavoria
