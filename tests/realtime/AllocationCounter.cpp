#include "AllocationCounter.h"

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

void noteAllocation (std::size_t size) noexcept
{
    if (countingAllocations)
    {
        ++allocationCount;
        allocatedBytes += size;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool countsEveryMalloc = true;
#else
constexpr bool countsEveryMalloc = false;
#endif

void* allocate (std::size_t size)
{
    if (! countsEveryMalloc)
        noteAllocation (size);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    if (! countsEveryMalloc)
        noteAllocation (size);
    return std::malloc (size == 0 ? 1 : size);
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// GCC ships the sanitizer runtime's hook without its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t size) { noteAllocation (size); }
void onSanitizerFree (const volatile void*) {}

// The runtime takes the pair only with both hooks set.
const int mallocHookInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    allocatedBytes = 0;
    countingAllocations = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { countingAllocations = false; }

int ScopedAllocationCounter::count() const { return allocationCount; }
std::size_t ScopedAllocationCounter::bytes() const { return allocatedBytes; }
