// The host's Mach-O loader on the Mac plug-in as shipped, and on copies of
// it spoilt one way each: every fault is a load refused in one line naming
// it (zelvane-sim's "cannot load", status 4), never a crash; and an image
// unloaded leaves no mapping behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MachOFiles.h"
#include "RunProgram.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#include "sim/MachOLoader.h"
#include "sim/MachOShims.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

std::uint32_t be32(const Bytes& b, std::size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void putLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// Where, in a universal file, the entry for this host's CPU and its slice are.
struct Slice {
    std::size_t entry = 0, offset = 0;
};

Slice hostSlice(const Bytes& file)
{
    Slice s;
    if (be32(file, 0) != 0xCAFEBABEu)
        return s;  // a thin file is its own slice
    for (std::uint32_t i = 0; i < be32(file, 4); ++i) {
        const std::size_t entry = 8 + 20 * i;
        if (be32(file, entry) == zsim::machOHostCpu()) {
            s.entry = entry;
            s.offset = be32(file, entry + 8);
        }
    }
    return s;
}

// The offset in the file of this slice's first load command.
std::size_t firstCommand(const Bytes& file, const Slice& s)
{
    return s.offset + (le32(file, s.offset) == 0xFEEDFACFu ? 32 : 28);
}

// The offset in the file of this slice's dyld info command.
std::size_t dyldInfo(const Bytes& file, const Slice& s)
{
    std::size_t at = firstCommand(file, s);
    for (std::uint32_t i = 0; i < le32(file, s.offset + 16); ++i) {
        if (le32(file, at) == 0x80000022u)
            return at;
        at += le32(file, at + 4);
    }
    return 0;
}

// The offset in the file of this slice's segment command `name`.
std::size_t segmentCommand(const Bytes& file, const Slice& s, const std::string& name)
{
    std::size_t at = firstCommand(file, s);
    for (std::uint32_t i = 0; i < le32(file, s.offset + 16); ++i) {
        const std::uint32_t cmd = le32(file, at);
        if ((cmd == 0x1 || cmd == 0x19) &&
            file.compare(at + 8, name.size() + 1, name.c_str(), name.size() + 1) == 0)
            return at;
        at += le32(file, at + 4);
    }
    return 0;
}

// The offset in the file of section `name`'s header, in segment `segment`.
std::size_t sectionHeader(const Bytes& file, const Slice& s, const std::string& segment,
                          const std::string& name)
{
    const std::size_t seg = segmentCommand(file, s, segment);
    const bool is64 = le32(file, seg) == 0x19;
    const std::uint32_t count = le32(file, seg + (is64 ? 64 : 48));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t sect = seg + (is64 ? 72 : 56) + i * (is64 ? 80 : 68);
        if (file.compare(sect, name.size() + 1, name.c_str(), name.size() + 1) == 0)
            return sect;
    }
    return 0;
}

void replaceAll(Bytes& b, const Bytes& from, const Bytes& to)
{
    for (std::size_t at = b.find(from); at != Bytes::npos; at = b.find(from, at + to.size()))
        b.replace(at, from.size(), to);
}

struct Spoilt {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* reason;  // in the one line the load is refused with
};

const Spoilt kSpoilt[] = {
    {"an_import_nothing_provides", [](Bytes& b) { replaceAll(b, Bytes("_atoi\0", 6), Bytes("_atoj\0", 6)); },
     "_atoj"},
    // A name from the file is shown, not obeyed, in the one line.
    {"an_import_named_across_lines",
     [](Bytes& b) { replaceAll(b, Bytes("_atoi\0", 6), Bytes("_a\nto\0", 6)); }, "_a\\x0ato"},
    // PowerPC's, in the universal header's entry or a thin file's own header.
    {"no_slice_for_this_cpu",
     [](Bytes& b) {
         const Slice s = hostSlice(b);
         if (s.entry != 0)
             putLe32(b, s.entry, 0x12000000u);
         else
             putLe32(b, 4, 18);
     },
     "no slice for this host's CPU"},
    {"load_commands_past_the_end", [](Bytes& b) { putLe32(b, hostSlice(b).offset + 20, 0x00FFFFFFu); },
     "load commands run past the end of the file"},
    {"a_load_command_outside_the_commands",
     [](Bytes& b) { putLe32(b, firstCommand(b, hostSlice(b)) + 4, 0x00100000u); },
     "lies outside the load commands"},
    {"rebases_past_the_end", [](Bytes& b) { putLe32(b, dyldInfo(b, hostSlice(b)) + 8, 0x7FFFFFF0u); },
     "rebases at 0x7ffffff0 lie past"},
    {"an_unknown_rebase_opcode",
     [](Bytes& b) {
         const std::uint32_t rebases = le32(b, dyldInfo(b, hostSlice(b)) + 8);
         b[hostSlice(b).offset + rebases] = static_cast<char>(0xE0);
     },
     "rebases: unknown opcode 0xe0"},
    // Dyld info's command made a chained-fixups command, its data now the
    // rebase opcodes: read as a chained-fixups header, it is refused.
    {"chained_fixups_that_are_opcodes", [](Bytes& b) { putLe32(b, dyldInfo(b, hostSlice(b)), 0x80000034u); },
     "chained fixups: "},
    {"cut_short", [](Bytes& b) { b.resize(hostSlice(b).offset + 3000); }, "past the end of the file"},
    // __DATA's initial protection none: its fixups could never be read.
    {"data_not_readable",
     [](Bytes& b) {
         const Slice s = hostSlice(b);
         const std::size_t seg = segmentCommand(b, s, "__DATA");
         putLe32(b, seg + (le32(b, seg) == 0x19 ? 60 : 44), 0);
     },
     "in segment __DATA, which is not readable"},
    // Zero-filled, as 32-bit initializer offsets: every one the header.
    {"bss_as_initializer_offsets",
     [](Bytes& b) {
         const Slice s = hostSlice(b);
         const bool is64 = le32(b, s.offset) == 0xFEEDFACFu;
         const std::size_t sect = sectionHeader(b, s, "__DATA", "__bss");
         const std::size_t flags = sect + (is64 ? 64 : 56);
         putLe32(b, flags, (le32(b, flags) & ~0xFFu) | 0x16u);
         putLe32(b, sect + (is64 ? 40 : 36), 8);  // two offsets: whole words
     },
     "initializer 0 at 0x0 lies outside the image's code"},
};

class SpoiltPlugin : public ::testing::TestWithParam<Spoilt> {};

TEST_P(SpoiltPlugin, IsRefusedInOneLineNamingTheFault)
{
    Bytes file = readFile(zlvtest::pluginPath());
    ASSERT_GT(file.size(), 4096u);
    GetParam().spoil(file);
    const fs::path path = fs::temp_directory_path() /
                          ("zlv-spoilt-" + std::to_string(processId()) + "-" + GetParam().name + ".xpl");
    std::ofstream(path, std::ios::binary) << file;

    zsim::Host host;
    std::string error;
    EXPECT_EQ(host.load(path.string(), error), XPLM_NO_PLUGIN_ID);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    const ProgramResult r = runProgram(quoted(ZLV_SIM_PATH) + " --plugin " + quoted(path.string()));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot load plug-in"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(MachO, SpoiltPlugin, ::testing::ValuesIn(kSpoilt),
                         [](const auto& info) { return std::string(info.param.name); });

// --- files made to take what a loader without bounds cannot give ---------

constexpr bool kIs64 = sizeof(void*) == 8;

struct Made {
    const char* name;
    Bytes (*make)();
    const char* reason;
};

const Made kMade[] = {
    {"rebases_without_end", [] { return machofiles::rebasesWithoutEnd(zsim::machOHostCpu(), kIs64); },
     "rebases: more fixups than the image has words"},
    {"segments_spread_far", [] { return machofiles::segmentsSpreadFar(zsim::machOHostCpu(), kIs64); },
     "segments spread over more than 256 MiB"},
    // Names of 200,000 bytes each, 10,000 of them: read whole, 2 GB.
    {"export_trie_of_long_names",
     [] { return machofiles::trieWithLongNames(zsim::machOHostCpu(), kIs64, 200000, 10000); },
     "no entry point XPluginStart"},
    // A million nodes deep: read prefix by prefix, time in its square.
    {"export_trie_one_chain", [] { return machofiles::trieAsOneChain(zsim::machOHostCpu(), kIs64, 1000000); },
     "no entry point XPluginStart"},
    {"initializers_into_the_header",
     [] { return machofiles::initializersIntoTheHeader(zsim::machOHostCpu(), kIs64); },
     "initializer 0 at 0x0 lies outside the image's code"},
    {"initializers_into_data", [] { return machofiles::initializersIntoData(zsim::machOHostCpu(), kIs64); },
     "initializer 0 at 0x1100 lies outside the image's code"},
    {"entry_point_in_data", [] { return machofiles::entryPointInData(zsim::machOHostCpu(), kIs64); },
     "entry point _XPluginStart at 0x1000 lies outside the image's code"},
    // Loaded; then it has no entry points.
    {"a_segment_that_maps_nothing",
     [] { return machofiles::segmentThatMapsNothing(zsim::machOHostCpu(), kIs64); },
     "no entry point XPluginStart"},
#if defined(__LP64__)
    {"chains_over_each_other", [] { return machofiles::chainsOverEachOther(zsim::machOHostCpu()); },
     "chained fixups: the chain of page 1 of segment __DATA starts inside the chain before it"},
#endif
};

class MadePlugin : public ::testing::TestWithParam<Made> {};

// zelvane-sim reads the file with its memory held to 1 GiB, less than
// half what any of these files takes a reader without bounds.
TEST_P(MadePlugin, IsRefusedInOneLineWithinBoundedMemory)
{
    const fs::path path = fs::temp_directory_path() /
                          ("zlv-made-" + std::to_string(processId()) + "-" + GetParam().name + ".xpl");
    std::ofstream(path, std::ios::binary) << GetParam().make();

    const ProgramResult r =
        runProgram("ulimit -v 1048576 && " + quoted(ZLV_SIM_PATH) + " --plugin " + quoted(path.string()));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot load plug-in"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;

    zsim::Host host;
    std::string error;
    EXPECT_EQ(host.load(path.string(), error), XPLM_NO_PLUGIN_ID);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(MachO, MadePlugin, ::testing::ValuesIn(kMade),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MachOImage, NumbersASegmentThatMapsNothing)
{
    const fs::path path =
        fs::temp_directory_path() / ("zlv-" + std::to_string(processId()) + "-empty-seg.xpl");
    std::ofstream(path, std::ios::binary) << machofiles::segmentThatMapsNothing(zsim::machOHostCpu(), kIs64);
    std::string error;
    std::unique_ptr<zsim::MachOImage> image = zsim::MachOImage::load(path.string(), error);
    fs::remove(path);
    ASSERT_TRUE(image) << error;
    const auto* code = static_cast<const unsigned char*>(image->symbol("marker"));
    ASSERT_NE(code, nullptr);
    const unsigned char* base = code - machofiles::kText;
    std::uintptr_t slot = 0;
    std::memcpy(&slot, base + 0x1000, sizeof slot);
    EXPECT_EQ(slot, reinterpret_cast<std::uintptr_t>(base) + 0x123);
}

TEST(MachOImage, UnloadedLeavesNoMappingBehind)
{
    std::string error;
    std::unique_ptr<zsim::MachOImage> image = zsim::MachOImage::load(zlvtest::pluginPath(), error);
    ASSERT_TRUE(image) << error;
    void* start = image->symbol("XPluginStart");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(image->symbol("XPluginStartX"), nullptr);
    const long page = sysconf(_SC_PAGESIZE);
    void* page0 = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(start) &
                                          ~static_cast<std::uintptr_t>(page - 1));
    unsigned char resident = 0;
    ASSERT_EQ(mincore(page0, static_cast<std::size_t>(page), &resident), 0);
    EXPECT_TRUE(zsim::MachOImage::loaded(zlvtest::pluginPath()));
    image.reset();
    EXPECT_FALSE(zsim::MachOImage::loaded(zlvtest::pluginPath()));
    // ENOMEM: no longer mapped.
    EXPECT_EQ(mincore(page0, static_cast<std::size_t>(page), &resident), -1);
    EXPECT_EQ(errno, ENOMEM);
}

#if defined(__LP64__)
// --- chained fixups, which macOS 12's linkers make in place of opcodes ----

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}
void put64(Bytes& b, std::size_t at, std::uint64_t v)
{
    std::memcpy(&b[at], &v, 8);
}
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    std::memcpy(&b[at], &v, 2);
}

// A bundle for this host's CPU laid out as Apple's fixup-chains.h has it:
// one chain in __DATA of a rebase (to 0x123, in the pointer format given)
// and three binds (strlen from libSystem, XPLMDebugString from XPLM by
// ordinal, XPLMGetMyID by flat lookup), its one export "_marker" at the
// header.
Bytes chainedBundle(std::uint16_t pointerFormat)
{
    Bytes b(0x3000, '\0');
    std::size_t at = 32;
    std::uint32_t ncmds = 0;
    auto segment = [&](const char* name, std::uint64_t addr, std::uint64_t filesize, std::uint32_t prot) {
        put32(b, at, 0x19);
        put32(b, at + 4, 72);
        std::memcpy(&b[at + 8], name, std::strlen(name));
        put64(b, at + 24, addr);
        put64(b, at + 32, 0x1000);
        put64(b, at + 40, addr);
        put64(b, at + 48, filesize);
        put32(b, at + 56, prot);
        put32(b, at + 60, prot);
        at += 72;
        ++ncmds;
    };
    auto linkedit = [&](std::uint32_t cmd, std::uint32_t off, std::uint32_t size) {
        put32(b, at, cmd);
        put32(b, at + 4, 16);
        put32(b, at + 8, off);
        put32(b, at + 12, size);
        at += 16;
        ++ncmds;
    };
    auto dylib = [&](const std::string& name) {
        const std::uint32_t size = static_cast<std::uint32_t>((24 + name.size() + 1 + 7) / 8 * 8);
        put32(b, at, 0xC);
        put32(b, at + 4, size);
        put32(b, at + 8, 24);
        std::memcpy(&b[at + 24], name.data(), name.size());
        at += size;
        ++ncmds;
    };
    segment("__TEXT", 0x0, 0x1000, 5);
    segment("__DATA", 0x1000, 0x1000, 3);
    segment("__LINKEDIT", 0x2000, 0x1000, 1);
    linkedit(0x80000034u, 0x2000, 0x100);
    linkedit(0x80000033u, 0x2100, 16);
    dylib("/usr/lib/libSystem.B.dylib");
    dylib("@executable_path/../../../Resources/plugins/XPLM.framework/XPLM");
    put32(b, 0, 0xFEEDFACFu);
    put32(b, 4, zsim::machOHostCpu());
    put32(b, 12, 8);  // MH_BUNDLE
    put32(b, 16, ncmds);
    put32(b, 20, static_cast<std::uint32_t>(at - 32));

    // The chain: a pointer every 8 bytes, "next" counting 4-byte strides.
    const std::uint64_t next = std::uint64_t{2} << 51, bind = std::uint64_t{1} << 63;
    // 0x123 is the same target in both formats: the header is at address 0.
    put64(b, 0x1000, 0x123 | next);
    put64(b, 0x1008, bind | 0 | next);
    put64(b, 0x1010, bind | 1 | next);
    put64(b, 0x1018, bind | 2);

    // dyld_chained_fixups_header, starts in image and segment, imports, names.
    const std::size_t f = 0x2000;
    put32(b, f + 0, 0);
    put32(b, f + 4, 32);   // starts
    put32(b, f + 8, 72);   // imports
    put32(b, f + 12, 84);  // symbols
    put32(b, f + 16, 3);
    put32(b, f + 20, 1);       // DYLD_CHAINED_IMPORT
    put32(b, f + 32, 3);       // segments
    put32(b, f + 36 + 4, 16);  // __DATA's starts, from the image's
    put32(b, f + 48, 24);
    put16(b, f + 52, 0x1000);
    put16(b, f + 54, pointerFormat);
    put64(b, f + 56, 0x1000);
    put16(b, f + 68, 1);  // one page
    put16(b, f + 70, 0);  // its chain starts at its first byte
    const char names[] = "\0_strlen\0_XPLMDebugString\0_XPLMGetMyID";
    put32(b, f + 72, 1u | (1u << 9));
    put32(b, f + 76, 2u | (9u << 9));
    put32(b, f + 80, 0xFEu | (26u << 9));
    std::memcpy(&b[f + 84], names, sizeof names);

    // The export trie: "_marker" at offset 0.
    const unsigned char trie[] = {0x00, 0x01, '_', 'm',  'a',  'r',  'k', 'e',
                                  'r',  0x00, 11,  0x02, 0x00, 0x00, 0x00};
    std::memcpy(&b[0x2100], trie, sizeof trie);
    return b;
}

fs::path writeScratch(const Bytes& bytes, const std::string& name)
{
    const fs::path path = fs::temp_directory_path() / ("zlv-" + std::to_string(processId()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class ChainedFixups : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(ChainedFixups, RebaseAndBindByOrdinalAndByFlatLookup)
{
    const fs::path path = writeScratch(chainedBundle(GetParam()), "chained.xpl");
    std::string error;
    std::unique_ptr<zsim::MachOImage> image = zsim::MachOImage::load(path.string(), error);
    fs::remove(path);
    ASSERT_TRUE(image) << error;
    const auto* base = static_cast<const unsigned char*>(image->symbol("marker"));
    ASSERT_NE(base, nullptr);
    std::uintptr_t slot[4];
    std::memcpy(slot, base + 0x1000, sizeof slot);
    EXPECT_EQ(slot[0], reinterpret_cast<std::uintptr_t>(base) + 0x123);
    EXPECT_EQ(slot[1], reinterpret_cast<std::uintptr_t>(zsim::libSystemShim("_strlen")));
    EXPECT_EQ(slot[2], reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, "XPLMDebugString")));
    EXPECT_EQ(slot[3], reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, "XPLMGetMyID")));
    EXPECT_NE(slot[3], 0u);
}

// DYLD_CHAINED_PTR_64 (targets as addresses) and _64_OFFSET (from the header).
INSTANTIATE_TEST_SUITE_P(MachO, ChainedFixups, ::testing::Values(std::uint16_t{2}, std::uint16_t{6}));

TEST(ChainedFixupsRefused, APointerFormatTheLoaderDoesNotKnowInOneLine)
{
    const fs::path path = writeScratch(chainedBundle(3), "chained32.xpl");
    std::string error;
    EXPECT_FALSE(zsim::MachOImage::load(path.string(), error));
    fs::remove(path);
    EXPECT_NE(error.find("chained fixups: pointer format 3 is not supported"), std::string::npos) << error;
}
#endif

// --- the libSystem shims, called as the plug-in's code calls them -------

template <typename F>
F shim(const char* name)
{
    void* p = zsim::libSystemShim(name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
}

// Darwin's values, as the plug-in's code has them.
constexpr int kDarwinNonBlock = 0x4, kDarwinNoFollow = 0x100, kDarwinCreate = 0x200,
              kDarwinCloseOnExec = 0x1000000;
constexpr int kDarwinLoop = 62;

#if defined(__aarch64__)
std::uint64_t bitsOf(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Apple's arm64 caller puts every variable argument in an 8-byte stack slot:
// a Linux call of a function with eight register arguments and the rest
// non-variadic lays them out the same way (a double as its bits, in a slot).
TEST(LibSystemShims, SnprintfReadsVariableArgumentsFromTheStackAsAppleArm64PassesThem)
{
    using Darwin = int (*)(char*, std::size_t, const char*, long, long, long, long, long, long, const char*,
                           std::uint64_t);
    char out[64];
    const int n =
        shim<Darwin>("_snprintf")(out, sizeof out, "%d %s %.2f", -1, -1, -1, -1, -1, 42, "abc", bitsOf(2.5));
    EXPECT_STREQ(out, "42 abc 2.50");
    EXPECT_EQ(n, 11);
}

int callOpen(const char* path, int flags, unsigned mode)
{
    using Darwin = int (*)(const char*, int, long, long, long, long, long, long, unsigned long);
    return shim<Darwin>("_open")(path, flags, -1, -1, -1, -1, -1, -1, mode);
}
#else
// Intel Macs pass variable arguments as Linux does.
TEST(LibSystemShims, SnprintfReadsVariableArgumentsAsIntelPassesThem)
{
    using Darwin = int (*)(char*, std::size_t, const char*, ...);
    char out[64];
    const int n = shim<Darwin>("_snprintf")(out, sizeof out, "%d %s %.2f", 42, "abc", 2.5);
    EXPECT_STREQ(out, "42 abc 2.50");
    EXPECT_EQ(n, 11);
}

int callOpen(const char* path, int flags, unsigned mode)
{
    using Darwin = int (*)(const char*, int, ...);
    return shim<Darwin>("_open")(path, flags, mode);
}
#endif

class ShimFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("zlv-shims-" + std::to_string(processId()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ShimFiles, OpenTakesDarwinsFlagsAndTheModeAfterThem)
{
    const fs::path file = dir / "made";
    const mode_t before = umask(0);
    const int fd = callOpen(file.c_str(), 0x1 | kDarwinCreate | kDarwinCloseOnExec, 0640);
    umask(before);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fd);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));

    const int again = callOpen(file.c_str(), kDarwinNonBlock, 0);
    ASSERT_GE(again, 0);
    EXPECT_EQ(fcntl(again, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    close(again);
}

TEST_F(ShimFiles, ErrnoComesInDarwinsNumbers)
{
    fs::create_symlink(dir / "elsewhere", dir / "link");
    EXPECT_EQ(callOpen((dir / "link").c_str(), kDarwinNoFollow, 0), -1);
    EXPECT_EQ(*shim<int* (*)()>("___error")(), kDarwinLoop);
    // A flag Darwin has and nothing here translates.
    EXPECT_EQ(callOpen((dir / "link").c_str(), 0x10, 0), -1);
}

TEST_F(ShimFiles, FstatFillsDarwinsStructStat)
{
    const fs::path file = dir / "sized";
    std::ofstream(file, std::ios::binary) << std::string(12345, 'x');
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Darwin's struct stat with 64-bit inode numbers: st_mode at 4,
    // st_size at 96 (60 on i386), 144 bytes (108).
#if defined(__aarch64__)
    const char* name = "_fstat";
#else
    const char* name = "_fstat$INODE64";
#endif
    alignas(8) unsigned char st[144];
    std::memset(st, 0xAA, sizeof st);
    ASSERT_EQ(shim<int (*)(int, void*)>(name)(fd, st), 0);
    close(fd);
    std::uint16_t mode;
    std::int64_t size;
    std::memcpy(&mode, st + 4, sizeof mode);
    std::memcpy(&size, st + (sizeof(void*) == 8 ? 96 : 60), sizeof size);
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(size, 12345);
}

}  // namespace
