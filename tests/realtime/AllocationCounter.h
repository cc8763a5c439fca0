#pragma once

#include <cstddef>

// Counts the heap allocations made on the calling thread while a counter is alive, the
// bytes they asked for, and the most those allocated less those freed came to at any time.
// The global operator new and delete of this test program are replaced to do it; in a
// build with AddressSanitizer every malloc-family call (JUCE's HeapBlock, FFTW's plans)
// is counted as well, through the sanitizer's allocation hook.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const;
    std::size_t bytes() const;
    std::size_t peakBytes() const;

    // Whether malloc-family calls are counted too (with AddressSanitizer), not only new.
    static bool seesEveryMalloc();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
