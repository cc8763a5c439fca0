/*
 * Checks that the counter sees the allocations it must: only those made on its own thread while it
 * is alive, the most held at once rather than the total, and, in sanitizer builds, plain malloc
 * calls too.
 */
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The allocation checks pass vacuously if the counter misses allocations: it must see them.
TEST (AllocationCounter, CountsNewOnItsOwnThreadOnly)
{
    // The other thread allocates only while the counter is alive (stage 1), and the counter is
    // read only after it finishes (stage 2), so a count of 2 shows its vector was left out.
    std::atomic<int> stage { 0 };
    std::thread other ([&]
    {
        while (stage.load() != 1) {}
        std::vector<float> elsewhere (64);
        stage.store (2);
    });

    {
        ScopedAllocationCounter counter;
        auto single = std::make_unique<int> (1);
        std::vector<float> block (64);
        stage.store (1);
        while (stage.load() != 2) {}
        EXPECT_EQ (counter.count(), 2);
        EXPECT_EQ (counter.bytes(), sizeof (int) + 64 * sizeof (float));
    }
    other.join();
}

TEST (AllocationCounter, PeakIsTheMostHeldAtOnce)
{
    constexpr std::size_t megabyte = 1u << 20;
    ScopedAllocationCounter counter;
    {
        std::vector<char> first (megabyte);
    }
    std::vector<char> second (megabyte / 2);
    {
        std::vector<char> third (megabyte / 4);
    }
    // The first megabyte is freed before the second and third blocks, which together hold only
    // three quarters of a megabyte, so the peak comes from the first block alone.
    EXPECT_GE (counter.peakBytes(), megabyte);
    // A block may hold a little more than was asked for.
    EXPECT_LT (counter.peakBytes(), megabyte + 4096);
}

#if defined(__SANITIZE_ADDRESS__)
TEST (AllocationCounter, CountsMallocInSanitizerBuilds)
{
    ScopedAllocationCounter counter;
    void* volatile p = std::malloc (32);
    std::free (p);
    void* volatile q = std::malloc (16);
    std::free (q);
    EXPECT_EQ (counter.count(), 2);
    EXPECT_EQ (counter.bytes(), 48u);
    // The 32-byte block is freed before the 16-byte one is taken, so the peak is 32 while the
    // bytes asked for add up to 48.
    EXPECT_EQ (counter.peakBytes(), 32u);
}
#endif
