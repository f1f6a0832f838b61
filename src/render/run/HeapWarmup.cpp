#include "render/run/HeapWarmup.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <malloc.h>
#include <unistd.h>

namespace {
const std::size_t kMiB = 1024 * 1024;
// The largest block glibc lets come from the heap rather than a mapping of its own.
const std::size_t kHeapBlocks = 32 * kMiB;
// Each block is one thread's: a few threads fault pages in faster than one, and more gain
// little (the kernel's page allocator is shared).
const std::size_t kThreads = 4;
// They only write a byte a page: a small stack keeps them out of the address space that
// RLIMIT_AS leaves the driver, whose threads start while these run.
const std::size_t kStack = 64 * 1024;
} // namespace

HeapWarmup::HeapWarmup(std::size_t bytes) {
    if (bytes == 0) return;
    // Nothing here may fail the run: short of memory or threads, less is faulted in.
    try {
        mallopt(M_MMAP_THRESHOLD, int(kHeapBlocks));
        mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(bytes + 2 * kHeapBlocks, 1 << 30)));
        const std::size_t most = std::min(kHeapBlocks, (bytes + kThreads - 1) / kThreads);
        blocks_.reserve((bytes + most - 1) / most);
        for (std::size_t left = bytes; left > 0;) {
            const std::size_t size = std::min(left, most);
            char* block = static_cast<char*>(std::malloc(size));
            if (!block) break;
            blocks_.push_back({block, size});
            left -= size;
        }
        const std::size_t count = std::min(kThreads, blocks_.size());
        shares_.reserve(count);
        threads_.reserve(count);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return;
        pthread_attr_setstacksize(&attributes, kStack);
        for (std::size_t t = 0; t < count; ++t) {
            shares_.push_back({&blocks_, t, count});
            pthread_t thread;
            if (pthread_create(&thread, &attributes, touch, &shares_.back()) != 0) break;
            threads_.push_back(thread);
        }
        pthread_attr_destroy(&attributes);
    } catch (const std::exception&) {
    }
}

void* HeapWarmup::touch(void* share) {
    const Share& mine = *static_cast<const Share*>(share);
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (std::size_t b = mine.first; b < mine.blocks->size(); b += mine.count) {
        volatile char* bytes = (*mine.blocks)[b].bytes;
        for (std::size_t at = 0; at < (*mine.blocks)[b].size; at += page)
            bytes[at] = 0;
    }
    return nullptr;
}

void HeapWarmup::finish() {
    for (const pthread_t thread : threads_)
        pthread_join(thread, nullptr);
    threads_.clear();
    shares_.clear();
    for (const Block& block : blocks_)
        std::free(block.bytes);
    blocks_.clear();
}
