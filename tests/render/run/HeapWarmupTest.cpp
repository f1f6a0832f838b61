// The heap a worker warms while its driver starts: once finished, the memory is resident and
// stays in the heap, where the allocations that follow take it without faulting it in again.
// Each case runs in a child process of its own, whose heap nothing else has used.

#include "render/run/HeapWarmup.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::size_t kMiB = 1024 * 1024;

long residentPages() {
    long size = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    if (statm) std::fclose(statm);
    return resident;
}

// What a child found: bit 0 the warmed memory was not resident, bit 1 it left the heap, bit 2
// the allocations after it faulted their memory in anew.
int warmThenAllocate(std::size_t warmed, std::size_t allocated) {
    const long page = sysconf(_SC_PAGESIZE);
    const long before = residentPages();
    HeapWarmup warmup(warmed);
    warmup.finish();
    const long warm = residentPages();
    int found = 0;
    if ((warm - before) * page < long(warmed * 9 / 10)) found |= 1;
    if (mallinfo2().fordblks < warmed * 9 / 10) found |= 2;
    // The driver's way: many blocks, each written through.
    std::vector<char*> blocks;
    for (std::size_t taken = 0; taken < allocated; taken += 64 * 1024) {
        blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
        std::memset(blocks.back(), 1, 64 * 1024);
    }
    if ((residentPages() - warm) * page > long(allocated / 10)) found |= 4;
    for (char* block : blocks)
        std::free(block);
    return found;
}

int inChild(std::size_t warmed, std::size_t allocated) {
    const pid_t child = fork();
    if (child == 0) _exit(warmThenAllocate(warmed, allocated));
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
} // namespace

TEST(HeapWarmup, WarmedMemoryIsResidentAndTheNextAllocationsTakeIt) {
    // The sanitizer's allocator keeps freed blocks aside and has no heap of glibc's to keep.
    if (kSanitizerBuild) GTEST_SKIP() << "glibc's heap is not the allocator in this build";
    struct Case {
        std::size_t warmed, allocated;
    };
    for (const Case& c : {Case{8 * kMiB, 6 * kMiB}, Case{76 * kMiB, 70 * kMiB}}) {
        SCOPED_TRACE(std::to_string(c.warmed / kMiB) + " MiB warmed");
        EXPECT_EQ(inChild(c.warmed, c.allocated), 0)
            << "1: not resident, 2: not kept in the heap, 4: the allocations faulted anew";
    }
}

TEST(HeapWarmup, NothingAskedIsNothingDone) {
    const std::size_t arena = mallinfo2().arena;
    HeapWarmup warmup(0);
    warmup.finish();
    EXPECT_EQ(mallinfo2().arena, arena);
}
