// The built plug-in in the simulated host, as the drills run it: its setup
// file put where it looks, its datarefs read as an aircraft reads them,
// straight through the accessors it registered (which keeps a frame cheap
// enough for a day of simulated time), and its heap use counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"
#if !defined(_WIN32)
#include "sim/MachOLoader.h"
#endif
#include "sim/PluginHeap.h"

namespace drill {

namespace fs = std::filesystem;

inline fs::path setupFolder(const zsim::Host& host)
{
    return setupFolderUnder(fs::path(host.root()));
}

inline fs::path setupFile(const zsim::Host& host)
{
    return setupFileUnder(fs::path(host.root()));
}

inline void writeSetup(const zsim::Host& host, const std::string& bytes)
{
    fs::create_directories(setupFolder(host));
    std::ofstream(setupFile(host), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads the built plug-in; fails the test when it cannot be loaded.
inline XPLMPluginID loadPlugin(zsim::Host& host)
{
    std::string error;
    const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    return id;
}

// One published dataref's accessor, called as the host calls it.
struct Reader {
    std::string name;
    XPLMGetDatai_f read = nullptr;
    void* refcon = nullptr;
    int operator()() const
    {
        zsim::PluginHeap::PluginCode inPlugin;
        return read(refcon);
    }
};

// The accessors the plug-in has registered now, in its order.
inline std::vector<Reader> readers(zsim::Host& host, XPLMPluginID id)
{
    std::vector<Reader> out;
    for (const zsim::Dataref* d : host.datarefs().liveOf(id))
        out.push_back({d->name, d->readInt, d->readRefcon});
    return out;
}

// A bound key, with the part it moves: the plug-in describes each binding
// by its part's index.
struct Binding {
    unsigned char key = 0;
    XPLMKeyFlags flags = 0;
    int item = -1;
};

inline std::vector<Binding> bindings(zsim::Host& host, XPLMPluginID id)
{
    std::vector<Binding> out;
    for (const zsim::Hotkey* k : host.hotkeys().liveOf(id))
        out.push_back({k->key, k->flags, std::atoi(k->description.c_str())});
    return out;
}

// A press of the binding's key within the frame, as a drill's frame-by-frame
// course wants it: its down message and, at once, its up; the number of
// bindings they called.
inline std::int64_t press(zsim::Host& host, const Binding& k)
{
    host.keyDown(k.key, k.flags);
    return host.keyUp(k.key).calls();
}

// The seed of a drill's random choices: ZLV_DRILL_SEED when set, so a
// failing run can be repeated, otherwise a fresh one. Printed either way.
inline std::uint32_t drillSeed(const char* drill)
{
    std::uint32_t seed;
    if (const char* given = std::getenv("ZLV_DRILL_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    else
        seed = std::random_device{}();
    std::cout << drill << " seed " << seed << " (ZLV_DRILL_SEED=" << seed << " repeats it)\n";
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

// The host counts a plug-in's heap by standing in front of the C library's
// allocator for the whole process, which it can do on Linux; on Windows the
// plug-in's C library is the system's msvcrt.dll, and the drills there check
// everything but the heap.
#if defined(_WIN32)
constexpr bool kCountsHeap = false;
#else
constexpr bool kCountsHeap = true;
#endif

// In the Mac form start-up converts the setup file's path with Core
// Foundation, which makes and frees objects of its own (our stand-in also
// keeps what its C++ runtime sets up on first use), so there the heap taken
// during start-up is not the plug-in's alone and is not checked; every
// callback after start-up still is.
#if defined(ZLV_TEST_PLUGIN_USES_COREFOUNDATION)
constexpr bool kStartUpHeapIsThePluginsAlone = false;
#else
constexpr bool kStartUpHeapIsThePluginsAlone = kCountsHeap;
#endif

// Whether the plug-in library is still mapped into the process.
inline bool pluginStillLoaded()
{
#if defined(_WIN32)
    const fs::path plugin = zlvtest::pluginPath();
    return GetModuleHandleW(plugin.filename().wstring().c_str()) != nullptr;
#else
    // The host maps a Mac plug-in itself, where the system's loader never sees it.
    if (zlvtest::pluginIsMachO())
        return zsim::MachOImage::loaded(fs::absolute(zlvtest::pluginPath()).lexically_normal().string());
    return dlopen(zlvtest::pluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
#endif
}

// Host notes mark something the plug-in did wrong in the host's eyes: a
// name registered twice, a release of something it never registered.
inline std::vector<std::string> hostNotes(zsim::Host& host)
{
    std::vector<std::string> out;
    for (const std::string& line : host.log().lines())
        if (line.rfind("zelvane-sim:", 0) == 0)
            out.push_back(line);
    return out;
}

}  // namespace drill
