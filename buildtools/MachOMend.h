// Mends an i386 Mach-O bundle as LLVM 13's older Mach-O linker
// (ld64.lld.darwinold) writes it, so that the Mac's loader can load it:
//   - every bind and lazy bind names the image itself (library ordinal 0);
//     they become flat lookups, found in whatever the process has loaded;
//   - the absolute addresses in the stubs and the stub helper carry no
//     rebase, so they would point at the unslid lazy pointers; rebases of
//     type "text absolute 32" are added for them, in a new rebase stream at
//     the end of __LINKEDIT, and __TEXT becomes writable at load so the
//     loader can apply them;
//   - the non-lazy pointers of __IMPORT,__pointers get no bind and no rebase
//     at all; that cannot be mended after the link, so such a file is
//     refused.
#ifndef ZLV_BUILDTOOLS_MACHOMEND_H
#define ZLV_BUILDTOOLS_MACHOMEND_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zlv::mend {

using Bytes = std::vector<std::uint8_t>;

// What went wrong where, for a one-line message.
struct Failure {
    std::string what;
};

// Rewrites, in place, each BIND_OPCODE_SET_DYLIB_SPECIAL_IMM 0 of the bind
// opcode stream at bytes[offset, offset + size) to the flat-lookup form,
// walking the opcodes so that no operand byte is mistaken for one. Returns
// how many it rewrote; sets failure (and rewrites nothing) when the stream
// is malformed or uses an opcode this linker does not write.
std::size_t FlattenBindOrdinals(Bytes& bytes, std::size_t offset, std::size_t size, Failure& failure);

// Where a rebase stream's opcodes end (its first REBASE_OPCODE_DONE, or its
// end), and whether it already rebases text; false with failure when it is
// malformed.
struct RebaseStreamInfo {
    std::size_t length = 0;     // bytes before the DONE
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
    std::size_t textRebases = 0;
};

// Mends the whole image in place (it grows by the new rebase stream).
// False, with failure saying why and the image unchanged, when it is not an
// i386 bundle of that linker's making or cannot be mended.
bool MendImage(Bytes& image, MendReport& report, Failure& failure);

}  // namespace zlv::mend

#endif
