// Arbitrary bytes as a Mac plug-in file, read by the host's Mach-O loader
// for each CPU it loads a slice for: the headers, the load commands, the
// fixup opcodes and the export trie. Sanitizers turn any read past the file
// or undefined behaviour into a finding, and the memory limit it is run
// with (scripts/fuzz-macho) a file that makes the reader take more than
// the file bounds; a file the reader accepts must be one whose every fixup
// lies inside its segments, no more of them than the image has words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/MachOLoader.h"

namespace {

// Mach-O's CPU types: x86_64, i386, arm64.
constexpr std::uint32_t kCpus[] = {0x01000007u, 0x7u, 0x0100000Cu};

bool inside(const zsim::MachOPlan& plan, std::uint64_t address)
{
    for (const zsim::MachOSegment& s : plan.segments)
        if (address >= s.vmaddr && address - s.vmaddr < s.vmsize)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (std::uint32_t cpu : kCpus) {
        zsim::MachOPlan plan;
        std::string error;
        if (!zsim::readMachO(data, size, cpu, plan, error)) {
            if (error.empty() || error.find('\n') != std::string::npos) {
                std::fprintf(stderr, "refused without one line of reason\n");
                std::abort();
            }
            continue;
        }
        std::uint64_t words = 0;
        for (const zsim::MachOFixup& f : plan.fixups) {
            if (!inside(plan, f.address) || !inside(plan, f.address + (f.count - 1) * f.stride))
                std::abort();
            words += f.count;
        }
        // No more fixups than the image has pointer-sized words.
        if (words > (plan.high - plan.low) / (plan.is64 ? 8 : 4))
            std::abort();
    }
    return 0;
}
