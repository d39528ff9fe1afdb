// The built plug-in in the simulated host, set up to be measured: its setup
// file written where it looks, and its callbacks as the host holds them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "items/ZLV_Parts.def"
#include "sim/Host.h"

namespace bench {

// The setup-key stems, in item order, as the plug-in's table has them.
constexpr const char* kStems[] = {
#define ZLV_PART(Name, stem, name, words) stem,
#include "items/ZLV_Parts.def"
#undef ZLV_PART
};
// How many parts the plug-in has.
constexpr int kParts = static_cast<int>(sizeof kStems / sizeof kStems[0]);
// The three settings each stem takes.
extern const char* const kSuffixes[3];

// A setup file of `entries` settings under one [CONFIG] line, cycling over
// all three keys of every part with values that each key accepts.
std::string setupText(int entries);

// A folder that lives as long as the object and is removed with it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Where the plug-in looks for its setup file under this root.
    std::filesystem::path setupFile() const;
    void writeSetup(const std::string& text) const;

private:
    std::filesystem::path path_;
};

// lin.xpl loaded into a host whose root is `root`.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::filesystem::path& root, bool browsers = false);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    zsim::Host& host() { return *host_; }
    XPLMPluginID id() const { return id_; }
    const zsim::PluginEntryPoints& entry();

private:
    std::unique_ptr<zsim::Host> host_;
    XPLMPluginID id_ = XPLM_NO_PLUGIN_ID;
};

// The callbacks one frame of the host makes: a started plug-in's stepping
// callback, dataref accessor and hotkey of every part, taken from what it
// registered as zelvane-sim tells them apart.
struct FrameCalls {
    XPLMFlightLoop_f step[kParts];
    XPLMGetDatai_f read[kParts];
    void* readRefcon[kParts];
    XPLMHotKey_f press[kParts];
    void* pressRefcon[kParts];
};

FrameCalls frameCalls(zsim::Host& host, XPLMPluginID id);
// The announcement timer, registered before the parts' stepping timers.
XPLMFlightLoop_f announcementCall(zsim::Host& host, XPLMPluginID id);

// Stops the program with a message: a measurement that would compare
// unlike things is worse than none.
[[noreturn]] void fail(const std::string& what);

}  // namespace bench
