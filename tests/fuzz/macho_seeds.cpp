// Writes the loader's made files (tests/MachOFiles.h), at sizes the fuzz
// run takes whole, into the folder given, one for each CPU the host loads:
// seeds from which the Mach-O fuzz target starts.
//
//   macho_seeds FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "MachOFiles.h"

// Stops at the first file it cannot write, with status 73, leaving those already written; the
// folder must exist, since opening a file creates none.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: macho_seeds FOLDER\n");
        return 64;
    }
    namespace mf = machofiles;
    struct Cpu {
        const char* name;
        std::uint32_t type;
        bool is64;
    };
    // The CPU types fuzz_macho_file.cpp tries on every input; is64 has to agree with the type, as
    // both go to the makers.
    const Cpu cpus[] = {{"x86_64", 0x01000007u, true}, {"i386", 0x7u, false}, {"arm64", 0x0100000Cu, true}};
    for (const Cpu& c : cpus) {
        const std::pair<const char*, mf::Bytes> files[] = {
            {"rebases-without-end", mf::rebasesWithoutEnd(c.type, c.is64)},
            {"segments-spread-far", mf::segmentsSpreadFar(c.type, c.is64)},
            {"export-trie-of-long-names", mf::trieWithLongNames(c.type, c.is64, 20000, 1000)},
            {"export-trie-one-chain", mf::trieAsOneChain(c.type, c.is64, 30000)},
            {"initializers-into-the-header", mf::initializersIntoTheHeader(c.type, c.is64)},
            {"initializers-into-data", mf::initializersIntoData(c.type, c.is64)},
            {"entry-point-in-data", mf::entryPointInData(c.type, c.is64)},
            {"a-segment-that-maps-nothing", mf::segmentThatMapsNothing(c.type, c.is64)},
            {"chains-over-each-other", c.is64 ? mf::chainsOverEachOther(c.type) : mf::Bytes()},
        };
        for (const auto& f : files) {
            // For i386 the chains entry is empty, as it is made for 64-bit CPUs alone; no empty
            // seed is written.
            if (f.second.empty())
                continue;
            // The CPU's name keeps the three sets apart, as in made-i386-entry-point-in-data.
            const std::string path = std::string(argv[1]) + "/made-" + c.name + "-" + f.first;
            std::ofstream out(path, std::ios::binary);
            out << f.second;
            // Flushing makes a failed write show here, not be lost in the destructor; a failed
            // open shows too.
            if (!out.flush()) {
                std::fprintf(stderr, "macho_seeds: cannot write %s\n", path.c_str());
                return 73;
            }
        }
    }
    return 0;
}
