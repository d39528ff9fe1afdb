// Counts the heap allocations made while plug-in code runs (PluginHeap).
// Link it into a program to have them counted: it stands in front of the C
// library's allocator for the whole process, so the plug-in library's
// allocations, and those the C library makes on its behalf (a FILE for
// fopen, say), pass through it as well.
//
// Under AddressSanitizer the sanitizer owns the allocator and reports each
// allocation and release to hooks instead.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "sim/PluginHeap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZLV_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZLV_UNDER_ASAN 1
#endif

using zsim::PluginHeap;

namespace {

inline void allocated(const void* block, std::size_t bytes)
{
    if (block != nullptr && PluginHeap::inPluginCode())
        PluginHeap::noteAllocation(bytes);
}

inline void released(const void* block)
{
    if (block != nullptr && PluginHeap::inPluginCode())
        PluginHeap::noteRelease();
}

}  // namespace

#if defined(ZLV_UNDER_ASAN)

#include <sanitizer/allocator_interface.h>

namespace {

void onAllocation(const volatile void* block, std::size_t bytes)
{
    allocated(const_cast<const void*>(block), bytes);
}

void onRelease(const volatile void* block)
{
    released(const_cast<const void*>(block));
}

[[maybe_unused]] const bool gInstalled = [] {
    __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease);
    PluginHeap::installCounter();
    return true;
}();

}  // namespace

#elif defined(__GLIBC__)

// The C library's own allocator under its second names, which it keeps for
// exactly this: an allocator in front of it that counts and passes on.
extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace {

[[maybe_unused]] const bool gInstalled = [] {
    PluginHeap::installCounter();
    return true;
}();

}  // namespace

extern "C" {

void* malloc(std::size_t bytes)
{
    void* block = __libc_malloc(bytes);
    allocated(block, bytes);
    return block;
}

void free(void* block)
{
    released(block);
    __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    allocated(block, count * size);
    return block;
}

void* realloc(void* block, std::size_t bytes)
{
    // A move to a new block is a release and an allocation; growing in
    // place is still a request for heap.
    released(block);
    void* moved = __libc_realloc(block, bytes);
    allocated(moved, bytes);
    return moved;
}

void* memalign(std::size_t alignment, std::size_t bytes)
{
    void* block = __libc_memalign(alignment, bytes);
    allocated(block, bytes);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t bytes)
{
    return memalign(alignment, bytes);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t bytes)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, bytes);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t bytes)
{
    void* block = __libc_valloc(bytes);
    allocated(block, bytes);
    return block;
}

void* pvalloc(std::size_t bytes)
{
    void* block = __libc_pvalloc(bytes);
    allocated(block, bytes);
    return block;
}

}  // extern "C"

#endif
