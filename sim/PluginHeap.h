// Heap use by plug-in code, for the drills and benchmarks that hold the
// plug-in to its promise of no heap.
//
// The host marks the stretches where plug-in code runs: every call it makes
// into a plug-in, less the SDK calls the plug-in makes back into the host,
// whose own allocations are the host's business. A program that links the
// counting allocator (zlv_counting_allocator) has every allocation and
// release made in those stretches counted; without it nothing is counted and
// counting() says so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zsim {

class PluginHeap {
public:
    struct Counts {
        std::uint64_t allocations = 0;  // malloc, calloc, realloc, new, ...
        std::uint64_t releases = 0;     // free and delete of non-null blocks
        std::uint64_t bytes = 0;        // requested by the allocations
        // Blocks taken and not given back within the counted stretches.
        std::int64_t outstanding() const
        {
            return static_cast<std::int64_t>(allocations) - static_cast<std::int64_t>(releases);
        }
    };

    // True when the counting allocator is linked into the program.
    static bool counting();
    static Counts counts();
    static void reset();

    // Plug-in code runs for the lifetime of one of these...
    class PluginCode {
    public:
        PluginCode();
        ~PluginCode();
        PluginCode(const PluginCode&) = delete;
        PluginCode& operator=(const PluginCode&) = delete;

    private:
        bool saved_;
    };
    // ...except inside one of these: the host serving an SDK call.
    class HostCode {
    public:
        HostCode();
        ~HostCode();
        HostCode(const HostCode&) = delete;
        HostCode& operator=(const HostCode&) = delete;

    private:
        bool saved_;
    };

    // The counting allocator's side.
    static void installCounter();
    static bool inPluginCode();
    static void noteAllocation(std::size_t bytes);
    static void noteRelease();
};

}  // namespace zsim
