// A plug-in library loaded as the simulator loads one: every symbol bound at
// load time, its SDK calls resolved from the host process.
#pragma once

#include <memory>
#include <string>

#include "XPLMDefs.h"

namespace zsim {

// The five entry points a plug-in exports by name.
struct PluginEntryPoints {
    int (*start)(char*, char*, char*) = nullptr;
    void (*stop)() = nullptr;
    int (*enable)() = nullptr;
    void (*disable)() = nullptr;
    void (*receiveMessage)(XPLMPluginID, int, void*) = nullptr;
};

// The Mac files' loader, in the hosts that run their slices: not on
// Windows, nor in WebAssembly, where the plug-in is linked in.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define ZLV_HOST_LOADS_MACHO 1
#else
#define ZLV_HOST_LOADS_MACHO 0
#endif

class MachOImage;

class PluginLibrary {
public:
    // Null with the loader's reason in `error` when the library cannot be
    // loaded or lacks an entry point.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const PluginEntryPoints& entryPoints() const { return entry_; }
    const std::string& path() const { return path_; }

private:
    PluginLibrary() = default;
    void* handle_ = nullptr;
#if ZLV_HOST_LOADS_MACHO
    // A Mac plug-in, which this host loads itself (MachOLoader), not the
    // system's loader.
    std::unique_ptr<MachOImage> machO_;
#endif
    std::string path_;
    PluginEntryPoints entry_;
};

}  // namespace zsim
