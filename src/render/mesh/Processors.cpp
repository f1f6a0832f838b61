/*
 * Counts the processors in the process's affinity mask, or those online when the mask can't be
 * read.
 */
#include "render/mesh/Processors.h"

#include <sched.h>
#include <unistd.h>

std::size_t processorsToRunOn() {
    cpu_set_t allowed;
    const long count = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                           ? CPU_COUNT(&allowed)
                           : sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : std::size_t(count);
}
