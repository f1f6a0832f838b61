#include "render/run/HeapWarmup.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <malloc.h>
#include <unistd.h>

namespace {
const std::size_t kMiB = 1024 * 1024;
// The largest block glibc lets come from the heap rather than a mapping of its own.
const std::size_t kHeapBlocks = 32 * kMiB;
// Each block is one thread's: a few threads fault pages in faster than one, and more gain
// little (the kernel's page allocator is shared).
const std::size_t kThreads = 4;
} // namespace

HeapWarmup::HeapWarmup(std::size_t bytes) {
    if (bytes == 0) return;
    mallopt(M_MMAP_THRESHOLD, int(kHeapBlocks));
    mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(bytes + 2 * kHeapBlocks, 1 << 30)));
    const std::size_t most = std::min(kHeapBlocks, (bytes + kThreads - 1) / kThreads);
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t size = std::min(left, most);
        char* block = static_cast<char*>(std::malloc(size));
        if (!block) break;
        blocks_.push_back({block, size});
        left -= size;
    }
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t threads = std::min(kThreads, blocks_.size());
    try {
        for (std::size_t t = 0; t < threads; ++t)
            threads_.emplace_back([this, t, threads, page] {
                for (std::size_t b = t; b < blocks_.size(); b += threads) {
                    volatile char* bytes = blocks_[b].bytes;
                    for (std::size_t at = 0; at < blocks_[b].size; at += page)
                        bytes[at] = 0;
                }
            });
    } catch (const std::system_error&) {
        // The blocks of the threads that did not start are left to be faulted in later.
    }
}

void HeapWarmup::finish() {
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    for (const Block& block : blocks_)
        std::free(block.bytes);
    blocks_.clear();
}
