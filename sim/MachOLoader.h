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
    // Where the bound name starts in `MachOPlan::names`; kNoSymbol if none.
    static constexpr std::uint32_t kNoSymbol = 0xFFFFFFFFu;
    std::uint32_t symbol = kNoSymbol;
    bool weakImport = false;
    // A chained rebase (LC_DYLD_CHAINED_FIXUPS) names its target outright,
    // as the file's address, where an opcode rebase slides what is there.
    bool chained = false;
    std::uint64_t target = 0;
    // One opcode's repeats: the same fixup `count` times, `stride` bytes
    // apart from `address`, all in one segment.
    std::uint64_t count = 1, stride = 0;
};

// What one slice asks of its loader, read from the file and checked
// against it, before anything is mapped.
struct MachOPlan {
    std::uint32_t cpu = 0;
    bool is64 = false;
    std::vector<MachOSegment> segments;
    std::vector<std::string> libraries;  // install names, by ordinal from 1
    std::vector<MachOFixup> fixups;
    std::uint64_t fixupWords = 0;  // the words they write, repeats counted
    // The names binds bind, each ending in a NUL: one copy of the file's.
    std::string names;
    const char* symbolName(const MachOFixup& f) const
    {
        return f.symbol < names.size() ? names.c_str() + f.symbol : "";
    }
    // Sections of initializers: pointers (S_MOD_INIT_FUNC_POINTERS) or
    // 32-bit offsets from the image (S_INIT_FUNC_OFFSETS).
    struct Initializers {
        std::uint64_t address = 0, size = 0;
        bool offsets = false;
    };
    std::vector<Initializers> initializers;
    // The instructions: sections of an executable segment that the file
    // marks as holding them. Every initializer and entry point lies there.
    struct Code {
        std::uint64_t address = 0, size = 0;
    };
    std::vector<Code> code;
    // The extent of the segments that map anything (vmsize not 0).
    std::uint64_t low = 0, high = 0;
    // The export trie, checked node by node: every node reached once, every
    // export a regular one inside a segment. Looked up as the Mac's loader
    // does, by walking it, so its names are never all spelled out at once.
    std::string exportTrie;
};

// The offset from the image of the export `name` ("_XPluginStart").
bool machOExport(const MachOPlan& plan, const std::string& name, std::uint64_t& offset);
// Every name the export trie holds, at its offset from the image.
std::map<std::string, std::uint64_t> machOExports(const MachOPlan& plan);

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
    std::map<std::string, std::uint64_t> exports() const { return machOExports(plan_); }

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
