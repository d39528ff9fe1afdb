// Holds a 32-bit Mach-O image to the rules Apple's loader applies in its
// strict mode, as dyld-655 (macOS 10.14) reads a file's load commands in
// ImageLoaderMachO::sniffLoadCommands, and to what Apple's linker writes
// into every such file. docs/platforms.md lists the rules.
#ifndef ZLV_BUILDTOOLS_MACHOSTRICT_H
#define ZLV_BUILDTOOLS_MACHOSTRICT_H

#include <cstdint>
#include <string>
#include <vector>

namespace zlv::strict {

using Bytes = std::vector<std::uint8_t>;

// Each rule the image breaks, one line each, "dyld: ..." for the loader's
// rules and "link: ..." for the linker's; empty when it keeps them all.
// An image that is no 32-bit Mach-O file, or whose load commands cannot be
// read, gives one line that says so.
std::vector<std::string> Faults(const Bytes& image);

}  // namespace zlv::strict

#endif
