#pragma once

#include <cstddef>

// The processors this process may run on: fewer than the machine's when it is pinned
// (taskset, a container's cpuset), and what the software driver counts for its threads. At
// least one.
std::size_t processorsToRunOn();
