// Small Mach-O bundles made in memory for a CPU, each laid out to show one
// thing the host's loader must hold to: the loader's tests load them, and
// the Mach-O fuzz target starts from them. A file is a header, its load
// commands, its segments' bytes and, after them, dyld info's streams (or a
// chained-fixups blob) and the export trie.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace machofiles {

using Bytes = std::string;

struct Section {
    std::string name;
    std::uint64_t addr = 0, size = 0;
    std::uint32_t flags = 0;
};

struct Segment {
    std::string name;
    std::uint64_t vmaddr = 0, vmsize = 0, fileoff = 0, filesize = 0;
    std::uint32_t prot = 0;
    std::vector<Section> sections;
};

struct Layout {
    std::uint32_t cpu = 0;
    bool is64 = true;
    std::vector<Segment> segments;
    Bytes rebases, binds, exports;
    Bytes chained;  // LC_DYLD_CHAINED_FIXUPS's data, in place of dyld info
    std::vector<std::pair<std::uint64_t, Bytes>> contents;  // bytes at file offsets
};

constexpr std::uint32_t kText = 0x800, kInstructions = 0x80000400u;  // PURE_ and SOME_INSTRUCTIONS
constexpr std::uint32_t kModInitFuncPointers = 0x9, kInitFuncOffsets = 0x16;

inline Bytes uleb(std::uint64_t v)
{
    Bytes out;
    do {
        unsigned char byte = v & 0x7F;
        v >>= 7;
        if (v != 0)
            byte |= 0x80;
        out += static_cast<char>(byte);
    } while (v != 0);
    return out;
}

inline Bytes word(std::uint64_t v, std::size_t width)
{
    Bytes out(width, '\0');
    std::memcpy(&out[0], &v, width);  // little-endian hosts only, as the loader is
    return out;
}

// An export trie of one name at one offset.
inline Bytes trieOf(const std::string& name, std::uint64_t offset)
{
    const Bytes info = uleb(0) + uleb(offset);
    Bytes t;
    t += '\0';
    t += '\1';
    t += name + '\0';
    const std::size_t child = t.size() + 1;  // one byte of child offset
    t += uleb(child);
    t += static_cast<char>(info.size());
    t += info;
    t += '\0';
    return t;
}

// __TEXT (the header, and instructions at kText) and __DATA, a page each,
// "_marker" exported at kText; no fixups.
inline Layout basic(std::uint32_t cpu, bool is64)
{
    Layout l;
    l.cpu = cpu;
    l.is64 = is64;
    l.segments.push_back({"__TEXT", 0, 0x1000, 0, 0x1000, 5, {{"__text", kText, 0x100, kInstructions}}});
    l.segments.push_back({"__DATA", 0x1000, 0x1000, 0x1000, 0x1000, 3, {}});
    l.exports = trieOf("_marker", kText);
    return l;
}

inline Bytes build(const Layout& l)
{
    auto put = [](Bytes& b, std::size_t at, std::uint64_t v, std::size_t width) {
        if (b.size() < at + width)
            b.resize(at + width, '\0');
        std::memcpy(&b[at], &v, width);
    };
    const std::size_t w = l.is64 ? 8 : 4;
    const std::size_t headerSize = l.is64 ? 32 : 28;
    Bytes cmds;
    std::uint32_t ncmds = 0;
    for (const Segment& s : l.segments) {
        const std::size_t at = cmds.size();
        const std::size_t size = (l.is64 ? 72 : 56) + s.sections.size() * (l.is64 ? 80 : 68);
        cmds.resize(at + size, '\0');
        put(cmds, at, l.is64 ? 0x19 : 0x1, 4);
        put(cmds, at + 4, size, 4);
        cmds.replace(at + 8, s.name.size(), s.name);
        std::size_t f = at + 24;
        for (std::uint64_t v : {s.vmaddr, s.vmsize, s.fileoff, s.filesize}) {
            put(cmds, f, v, w);
            f += w;
        }
        put(cmds, f, s.prot, 4);
        put(cmds, f + 4, s.prot, 4);
        put(cmds, f + 8, s.sections.size(), 4);
        f += 16;
        for (const Section& sect : s.sections) {
            cmds.replace(f, sect.name.size(), sect.name);
            cmds.replace(f + 16, s.name.size(), s.name);
            put(cmds, f + 32, sect.addr, w);
            put(cmds, f + 32 + w, sect.size, w);
            const std::size_t rest = f + 32 + 2 * w;
            put(cmds, rest, s.fileoff + (sect.addr - s.vmaddr), 4);  // offset
            put(cmds, rest + 16, sect.flags, 4);
            f += l.is64 ? 80 : 68;
        }
        ++ncmds;
    }
    // The streams go after every segment's bytes, at places known once
    // the commands' size is: dyld info (48 bytes) or the chained fixups'
    // and export trie's commands (16 each).
    const std::size_t infoSize = l.chained.empty() ? 48 : 32;
    std::size_t end = headerSize + cmds.size() + infoSize;
    for (const Segment& s : l.segments)
        end = std::max<std::size_t>(end, s.fileoff + s.filesize);
    for (const auto& c : l.contents)
        end = std::max<std::size_t>(end, c.first + c.second.size());
    end = (end + 7) / 8 * 8;
    Bytes tail;
    auto place = [&](const Bytes& stream) {
        const std::size_t at = end + tail.size();
        tail += stream;
        tail.resize((tail.size() + 7) / 8 * 8, '\0');
        return std::pair<std::size_t, std::size_t>(stream.empty() ? 0 : at, stream.size());
    };
    const std::size_t at = cmds.size();
    if (l.chained.empty()) {
        const auto r = place(l.rebases), b = place(l.binds), e = place(l.exports);
        put(cmds, at, 0x80000022u, 4);  // LC_DYLD_INFO_ONLY
        put(cmds, at + 4, 48, 4);
        put(cmds, at + 8, r.first, 4);
        put(cmds, at + 12, r.second, 4);
        put(cmds, at + 16, b.first, 4);
        put(cmds, at + 20, b.second, 4);
        put(cmds, at + 40, e.first, 4);
        put(cmds, at + 44, e.second, 4);
        ncmds += 1;
    } else {
        const auto c = place(l.chained), e = place(l.exports);
        put(cmds, at, 0x80000034u, 4);  // LC_DYLD_CHAINED_FIXUPS
        put(cmds, at + 4, 16, 4);
        put(cmds, at + 8, c.first, 4);
        put(cmds, at + 12, c.second, 4);
        put(cmds, at + 16, 0x80000033u, 4);  // LC_DYLD_EXPORTS_TRIE
        put(cmds, at + 20, 16, 4);
        put(cmds, at + 24, e.first, 4);
        put(cmds, at + 28, e.second, 4);
        ncmds += 2;
    }
    Bytes file(end, '\0');
    put(file, 0, l.is64 ? 0xFEEDFACFu : 0xFEEDFACEu, 4);
    put(file, 4, l.cpu, 4);
    put(file, 12, 8, 4);  // MH_BUNDLE
    put(file, 16, ncmds, 4);
    put(file, 20, cmds.size(), 4);
    file.replace(headerSize, cmds.size(), cmds);
    for (const auto& c : l.contents)
        file.replace(c.first, c.second.size(), c.second);
    return file + tail;
}

// --- the files, each made to show one limit ---------------------------------

// One rebase "times 2^40, skip 2^64 - a pointer": the same word without
// end, in a __DATA of 255 MiB.
inline Bytes rebasesWithoutEnd(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    l.segments[1].vmsize = 255u << 20;
    l.rebases = Bytes("\x11\x21", 2) + uleb(0) + '\x80' + uleb(std::uint64_t{1} << 40) +
                uleb(0 - std::uint64_t{is64 ? 8u : 4u}) + Bytes(1, '\0');
    return build(l);
}

// Eight segments of 256 MiB that map nothing from the file, and a rebase
// of one word 2^26 times into the first.
inline Bytes segmentsSpreadFar(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    l.segments.pop_back();
    for (std::uint64_t i = 0; i < 8; ++i)
        l.segments.push_back({"__DATA" + std::to_string(i), 0x1000 + (i << 28), 256u << 20, 0, 0, 3, {}});
    l.rebases = Bytes("\x11\x21", 2) + uleb(0) + '\x80' + uleb(std::uint64_t{1} << 26) +
                uleb(0 - std::uint64_t{is64 ? 8u : 4u}) + Bytes(1, '\0');
    return build(l);
}

// An export trie of one long edge and then `leaves` names under it, a
// hundred to a node: every name as long as the edge.
inline Bytes trieWithLongNames(std::uint32_t cpu, bool is64, std::size_t edge, std::size_t leaves)
{
    Layout l = basic(cpu, is64);
    // The nodes are written front to back, each child after its parent;
    // a child's offset is a 4-byte ULEB, padded, so it is known in advance.
    auto fixed = [](std::uint64_t v) {
        Bytes out;
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>((v & 0x7F) | (i < 3 ? 0x80 : 0));
            v >>= 7;
        }
        return out;
    };
    const std::size_t groups = (leaves + 99) / 100;
    const Bytes leaf = Bytes("\x03\x00", 2) + uleb(kText) + Bytes(1, '\0');  // 3 bytes of info, no children
    Bytes t;
    t += '\0';
    t += '\1';
    t += Bytes(edge, 'x') + '\0';
    const std::size_t middle = t.size() + 4;
    t += fixed(middle);
    // The middle node: `groups` children "gNN".
    const std::size_t middleSize = 2 + groups * (5 + 4);
    std::size_t next = middle + middleSize;
    t += '\0';
    t += static_cast<char>(groups);
    std::vector<std::size_t> groupAt;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t n = std::min<std::size_t>(100, leaves - g * 100);
        t += 'g' + std::to_string(100 + g) + '\0';
        t += fixed(next);
        groupAt.push_back(next);
        next += 2 + n * (5 + 4) + n * leaf.size();
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t n = std::min<std::size_t>(100, leaves - g * 100);
        const std::size_t first = groupAt[g] + 2 + n * (5 + 4);
        t += '\0';
        t += static_cast<char>(n);
        for (std::size_t i = 0; i < n; ++i) {
            t += 'n' + std::to_string(100 + i) + '\0';
            t += fixed(first + i * leaf.size());
        }
        for (std::size_t i = 0; i < n; ++i)
            t += leaf;
    }
    l.exports = t;
    return build(l);
}

// An export trie that is one chain of `nodes` nodes, one letter an edge.
inline Bytes trieAsOneChain(std::uint32_t cpu, bool is64, std::size_t nodes)
{
    Layout l = basic(cpu, is64);
    Bytes t;
    t.reserve(nodes * 8);
    for (std::size_t i = 0; i + 1 < nodes; ++i) {
        const std::size_t at = t.size();
        t += Bytes("\0\1a\0", 4);
        // The child right after this node: its offset's ULEB is part of it.
        std::size_t length = 1;
        while (uleb(at + 4 + length).size() != length)
            ++length;
        t += uleb(at + 4 + length);
    }
    t += '\x03';
    t += '\0';
    t += uleb(kText);
    t += '\0';
    l.exports = t;
    return build(l);
}

// A section of 32-bit initializer offsets, all 0: the header, no code.
inline Bytes initializersIntoTheHeader(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    l.segments[1].sections.push_back({"__bss", 0x1000, 8, kInitFuncOffsets});
    return build(l);
}

// A section of initializer pointers, its one pointer (rebased) into __DATA.
inline Bytes initializersIntoData(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    const std::size_t w = is64 ? 8 : 4;
    l.segments[1].sections.push_back({"__mod_init_func", 0x1000, w, kModInitFuncPointers});
    l.contents.push_back({0x1000, word(0x1100, w)});
    l.rebases = Bytes("\x11\x21", 2) + uleb(0) + Bytes("\x51\x00", 2);
    return build(l);
}

// XPluginStart exported at the start of __DATA.
inline Bytes entryPointInData(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    l.exports = trieOf("_XPluginStart", 0x1000);
    return build(l);
}

// A segment that maps nothing between __TEXT and __DATA: __DATA is segment
// 2, and its first word (0x123) is rebased by that number.
inline Bytes segmentThatMapsNothing(std::uint32_t cpu, bool is64)
{
    Layout l = basic(cpu, is64);
    l.segments.insert(l.segments.begin() + 1, Segment{"__EMPTY", 0x7000, 0, 0, 0, 1, {}});
    l.contents.push_back({0x1000, word(0x123, is64 ? 8 : 4)});
    l.rebases = Bytes("\x11\x22", 2) + uleb(0) + Bytes("\x51\x00", 2);
    return build(l);
}

// Chained fixups (64-bit): __DATA's 64 KiB a chain of rebases, and a page
// start every 8 bytes, each page's chain running over the next pages'.
inline Bytes chainsOverEachOther(std::uint32_t cpu)
{
    Layout l = basic(cpu, true);
    const std::size_t bytes = 0x10000, pages = bytes / 8;
    l.segments[1].vmsize = 200u << 20;
    l.segments[1].filesize = bytes;
    Bytes data;
    for (std::size_t i = 0; i < pages; ++i)
        data += word(0x123 | (i + 1 < pages ? std::uint64_t{2} << 51 : 0), 8);
    l.contents.push_back({0x1000, data});
    Bytes c(32, '\0');
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put32(c, 4, 32);  // starts
    // starts in image: 2 segments, __DATA's 16 bytes on.
    c += word(2, 4) + word(0, 4) + word(16, 4) + Bytes(4, '\0');
    Bytes starts =
        word(22 + 2 * pages, 4) + word(8, 2) + word(2, 2) + word(0x1000, 8) + word(0, 4) + word(pages, 2);
    for (std::size_t p = 0; p < pages; ++p)
        starts += word(0, 2);
    c += starts;
    c.resize((c.size() + 7) / 8 * 8, '\0');
    const std::size_t imports = c.size();
    put32(c, 8, static_cast<std::uint32_t>(imports));   // imports
    put32(c, 12, static_cast<std::uint32_t>(imports));  // symbols
    put32(c, 16, 0);                                    // none
    put32(c, 20, 1);                                    // DYLD_CHAINED_IMPORT
    c += Bytes(8, '\0');
    l.chained = c;
    return build(l);
}

}  // namespace machofiles
