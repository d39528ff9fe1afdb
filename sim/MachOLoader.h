// A Mach-O plug-in (the Mac's 64/mac.xpl and mac.xpl) loaded here as the
// Mac's own loader would load it: the slice for this host's CPU mapped at
// one base with its protections, its rebases and binds applied (the lazy
// ones at once, as the simulator opens plug-ins to bind everything at load),
// its module initializers run, its entry points found in its export trie.
// Its imports resolve by library: XPLM's to the simulated simulator's SDK
// functions, libSystem's to the shims in MachOShims, Core Foundation's to
// our stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zsim {

// Whether these first bytes of a file are a Mach-O file's, thin or universal.
bool isMachO(const unsigned char* head, std::size_t size);

// The CPU type (as Mach-O numbers them) whose slice this host loads.
std::uint32_t machOHostCpu();

struct MachOSegment {
    std::string name;
    std::uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    int prot = 0;  // VM_PROT_READ, _WRITE and _EXECUTE
};

// One pointer (or 32-bit word of code) the loader must write: a rebase adds
// the image's slide to what is there; a bind puts an import's address there.
struct MachOFixup {
    bool bind = false;
    std::uint64_t address = 0;  // as the file's segments place it
    int type = 0;               // REBASE_TYPE_* or BIND_TYPE_*
    std::int64_t addend = 0;
    int library = 0;  // ordinal into `libraries` from 1, or BIND_SPECIAL_DYLIB_*
    std::string symbol;
    bool weakImport = false;
    // A chained rebase (LC_DYLD_CHAINED_FIXUPS) names its target outright,
    // as the file's address, where an opcode rebase slides what is there.
    bool chained = false;
    std::uint64_t target = 0;
};

// What one slice asks of its loader, read from the file and checked
// against it, before anything is mapped.
struct MachOPlan {
    std::uint32_t cpu = 0;
    bool is64 = false;
    std::vector<MachOSegment> segments;
    std::vector<std::string> libraries;  // install names, by ordinal from 1
    std::vector<MachOFixup> fixups;
    // Sections of initializers: pointers (S_MOD_INIT_FUNC_POINTERS) or
    // 32-bit offsets from the image (S_INIT_FUNC_OFFSETS).
    struct Initializers {
        std::uint64_t address = 0, size = 0;
        bool offsets = false;
    };
    std::vector<Initializers> initializers;
    // Every name the export trie holds, at its offset from the image.
    std::map<std::string, std::uint64_t> exports;
};

// Reads the slice of `cpu` from a whole file. False, with one line saying
// what is wrong and where, for anything it does not fully understand.
bool readMachO(const unsigned char* data, std::size_t size, std::uint32_t cpu, MachOPlan& plan,
               std::string& error);

class MachOImage {
public:
    // Null, with the reason in `error`, when the file cannot be loaded.
    static std::unique_ptr<MachOImage> load(const std::string& path, std::string& error);
    ~MachOImage();
    MachOImage(const MachOImage&) = delete;
    MachOImage& operator=(const MachOImage&) = delete;

    // The exported C name's address ("XPluginStart"), or null.
    void* symbol(const std::string& name) const;
    const std::map<std::string, std::uint64_t>& exports() const { return plan_.exports; }

    // Whether an image of that file is mapped in this process now.
    static bool loaded(const std::string& path);

private:
    MachOImage() = default;
    MachOPlan plan_;
    std::string path_;
    unsigned char* base_ = nullptr;  // where the lowest segment starts
    std::size_t span_ = 0;
    std::uint64_t low_ = 0;  // that segment's address in the file
};

}  // namespace zsim
