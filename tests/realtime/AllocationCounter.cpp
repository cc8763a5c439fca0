#include "AllocationCounter.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Only the thread under test counts, and only inside a counter's scope; plain values,
// so that touching them never allocates.
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;
thread_local std::size_t allocatedBytes = 0;
// Allocated less freed since the counter began, and its highest value.
thread_local long long liveBytes = 0;
thread_local long long peakLiveBytes = 0;

// An allocation of `requested` bytes, whose block holds `held` bytes until it is freed.
void noteAllocation (std::size_t requested, std::size_t held) noexcept
{
    if (countingAllocations)
    {
        ++allocationCount;
        allocatedBytes += requested;
        liveBytes += (long long) held;
        peakLiveBytes = std::max (peakLiveBytes, liveBytes);
    }
}

void noteRelease (std::size_t held) noexcept
{
    if (countingAllocations)
        liveBytes -= (long long) held;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool countsEveryMalloc = true;
#else
constexpr bool countsEveryMalloc = false;
#endif

void* allocateNoThrow (std::size_t size) noexcept
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (! countsEveryMalloc && p != nullptr)
        noteAllocation (size, ::malloc_usable_size (p));
    return p;
}

void* allocate (std::size_t size)
{
    if (void* p = allocateNoThrow (size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (! countsEveryMalloc && p != nullptr)
        noteRelease (::malloc_usable_size (p));
    std::free (p);
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// GCC ships the sanitizer runtime's hook without its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size (const volatile void* p);

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t size) { noteAllocation (size, size); }
// The runtime calls it before it frees the block, which still knows its size.
void onSanitizerFree (const volatile void* p) { noteRelease (__sanitizer_get_allocated_size (p)); }

// The runtime takes the pair only with both hooks set.
const int mallocHookInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    allocatedBytes = 0;
    liveBytes = 0;
    peakLiveBytes = 0;
    countingAllocations = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { countingAllocations = false; }

int ScopedAllocationCounter::count() const { return allocationCount; }
std::size_t ScopedAllocationCounter::bytes() const { return allocatedBytes; }
bool ScopedAllocationCounter::seesEveryMalloc() { return countsEveryMalloc; }
std::size_t ScopedAllocationCounter::peakBytes() const { return (std::size_t) std::max (0LL, peakLiveBytes); }
