#pragma once

#include <cstddef>
#include <vector>

#include <pthread.h>

// Faults in, on threads of its own, heap memory that the caller is about to need, while the
// caller does something else (a worker starts the driver, which takes some 40 ms). A fresh
// page of memory costs the kernel a fault and a zeroed page the first time it is written:
// here about 0.7 ms a MiB, some 50 ms for the 76 MiB that the driver bins a first Medium
// frame into, which a later frame finds in the heap already. The memory is the process's own
// heap, handed back to it by finish(), where the caller's next allocations find it.
//
// The heap is then kept: blocks of up to 32 MiB are taken from it, where glibc's own moving
// threshold ends up once it has freed one that large, and what is freed stays in it instead
// of going back to the kernel beyond 128 KiB.
class HeapWarmup {
public:
    // Nothing for 0 bytes; less than asked where the heap cannot grow that far or the
    // threads cannot start (the rest is faulted in by whoever first writes it, as without).
    explicit HeapWarmup(std::size_t bytes);
    HeapWarmup(const HeapWarmup&) = delete;
    HeapWarmup& operator=(const HeapWarmup&) = delete;
    ~HeapWarmup() { finish(); }

    // Waits for the threads, then frees the memory into the heap.
    void finish();

private:
    struct Block {
        char* bytes;
        std::size_t size;
    };
    // One thread's share: every count-th block from the first.
    struct Share {
        const std::vector<Block>* blocks;
        std::size_t first, count;
    };
    static void* touch(void* share);

    std::vector<Block> blocks_;
    std::vector<Share> shares_;
    std::vector<pthread_t> threads_;
};
