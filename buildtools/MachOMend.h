// Mends an i386 Mach-O bundle as LLVM 13's older Mach-O linker
// (ld64.lld.darwinold) writes it, linked with -undefined dynamic_lookup, into
// the file Apple's linker of Mac OS X 10.6 would have written:
//   - every bind and lazy bind names the image itself (library ordinal 0);
//     the SDK's names (XPLM...) become flat lookups, found in the simulator's
//     process, Core Foundation's (CF...) bind by ordinal to the framework
//     and every other name to libSystem, whose LC_LOAD_DYLIB commands are
//     added with the versions a 10.6 link records;
//   - the absolute addresses in the stubs and the stub helper carry no
//     rebase, so they would point at the unslid lazy pointers; rebases of
//     type "text absolute 32" are added for them, and the two sections are
//     marked S_ATTR_LOC_RELOC, which is what makes the loader open __TEXT
//     for writing while it rebases, and close it after; __TEXT stays
//     read-execute;
//   - __LINKEDIT is laid out again in the order the loader expects: the
//     rebase stream first, then bind, weak bind, lazy bind, export, the
//     other linkedit data, the symbol table, the indirect symbols and the
//     strings, every offset moved with it;
//   - an LC_UUID made from the mended file's content is added;
//   - the non-lazy pointers of __IMPORT,__pointers get no bind and no rebase
//     at all; that cannot be mended after the link, so such a file is
//     refused.
#ifndef ZLV_BUILDTOOLS_MACHOMEND_H
#define ZLV_BUILDTOOLS_MACHOMEND_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "macho/Reader.h"

namespace zlv::mend {

using Bytes = std::vector<std::uint8_t>;

// What went wrong where, for a one-line message.
using Failure = zlv::macho::Error;

// Which library a name the bundle imports is bound to: the SDK's are flat
// lookups (the 32-bit simulators load their XPLM before any plug-in, and no
// 32-bit XPLM framework is at hand to link against), Core Foundation's go
// to the framework, and the rest to libSystem.
enum class Library { Flat, LibSystem, CoreFoundation };
Library LibraryOf(const std::string& symbol);

// How many binds went where.
struct BindCounts {
    std::size_t flat = 0;
    std::size_t libSystem = 0;
    std::size_t coreFoundation = 0;
};

// Rewrites, in place, each BIND_OPCODE_SET_DYLIB_SPECIAL_IMM 0 of the bind
// opcode stream at bytes[offset, offset + size) to the library of the names
// bound under it (LibraryOf: the flat-lookup form, or ordinal 1 for
// libSystem, 2 for Core Foundation), walking the opcodes so that no operand
// byte is mistaken for one. Adds to counts; sets failure (and rewrites
// nothing) when the stream is malformed, uses an opcode this linker does not
// write, or binds names of two libraries under one ordinal.
void AssignBindOrdinals(Bytes& bytes, std::size_t offset, std::size_t size, BindCounts& counts,
                        Failure& failure);

// Where a rebase stream's opcodes end (its first REBASE_OPCODE_DONE, or its
// end), and whether it already rebases text; false with failure when it is
// malformed.
struct RebaseStreamInfo {
    std::size_t length = 0;  // bytes before the DONE
    bool rebasesText = false;
};
bool ReadRebaseStream(const Bytes& bytes, std::size_t offset, std::size_t size, RebaseStreamInfo& info,
                      Failure& failure);

// The opcodes that rebase, as REBASE_TYPE_TEXT_ABSOLUTE32, the 32-bit word
// at each of the offsets into the segment of the given index; the rebase
// type is left at text absolute 32 afterwards.
Bytes TextRebaseOpcodes(std::uint8_t segmentIndex, const std::vector<std::uint32_t>& offsets);

struct MendReport {
    std::size_t flatBinds = 0;
    std::size_t flatLazyBinds = 0;
    std::size_t libraryBinds = 0;  // bound by ordinal to libSystem or Core Foundation
    std::size_t textRebases = 0;
};

// The libraries the mended file loads, in ordinal order, with the versions
// an i386 link against the Mac OS X 10.6 SDK records (current, then
// compatibility, as xxxx.yy.zz packed in 32 bits).
struct Dylib {
    const char* installName;
    std::uint32_t currentVersion;
    std::uint32_t compatibilityVersion;
};
extern const Dylib kLibSystem;
extern const Dylib kCoreFoundation;

// Mends the whole image in place. False, with failure saying why and the
// image unchanged, when it is not an i386 bundle of that linker's making or
// cannot be mended.
bool MendImage(Bytes& image, MendReport& report, Failure& failure);

// The MD5 digest of bytes (RFC 1321), from which the file's UUID is made as
// Apple's linker makes it.
std::array<std::uint8_t, 16> Md5(const Bytes& bytes);

}  // namespace zlv::mend

#endif
