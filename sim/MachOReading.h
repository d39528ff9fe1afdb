// What the Mach-O loader's files share (sim/MachOReading.cpp reads a slice,
// sim/MachOFixups.cpp its fixups, sim/MachOMapping.cpp maps it): not for
// other users, who have sim/MachOLoader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "macho/Reader.h"
#include "sim/MachOLoader.h"

namespace zsim::macho_loader {

using zlv::macho::Error;
using zlv::macho::Span;

// This bounds what a file that is no plug-in can make the host reserve.
constexpr std::uint64_t kMaxImageSpan = 256u << 20;

// The slice of `cpu` in a thin or universal file.
bool pickSlice(const Span& file, std::uint32_t cpu, Span& slice, Error& error);

// The segment holding [address, address + length), or null.
const MachOSegment* segmentAt(const MachOPlan& plan, std::uint64_t address, std::uint64_t length);

// Whether `address` lies in a section of the image's instructions.
bool inCode(const MachOPlan& plan, std::uint64_t address);

// Names from the file (segments, libraries, symbols) go into the one line
// a refusal is; a byte that would break or hide that line is shown as \xNN.
std::string printable(const std::string& text);

// dyld info's opcode streams, [offset, offset + size) of the slice, which
// the caller has checked lie inside it. Lazy binds end an entry, not the
// stream, at a DONE; weak binds are read and checked but kept out of the
// plan.
bool readRebases(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size, Error& error);
bool readBinds(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size, bool lazy,
               bool weak, const char* what, Error& error);

// Every chain of every page of every segment, each pointer a rebase or a
// bind; the 64-bit pointer formats that macOS 11 and later use.
bool readChainedFixups(MachOPlan& plan, const Span& slice, std::uint32_t offset, std::uint32_t size,
                       Error& error);

}  // namespace zsim::macho_loader
