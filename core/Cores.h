#pragma once

namespace wavoria {

// The number of cores this process may run on: its CPU affinity, which
// taskset or a container's CPU set narrows and std::thread::hardware_concurrency
// does not see. At least 1.
unsigned UsableCores();

}  // namespace wavoria
