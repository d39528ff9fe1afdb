#include "BenchPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

const char* const kStems[9] = {
    "TAILSTAIRS",     "CARGOBAYDOOR",   "BOARDINGDOOR", "CABINCARGOBOARDINGDOOR",
    "ENGINENACELLE1", "ENGINENACELLE2", "SPAREDOOR1",   "SPAREDOOR2",
    "SPAREDOOR3",
};

const char* const kSuffixes[3] = {"TRANSITTIME", "HOTKEY", "HOTKEYMODIFIERS"};

std::string setupText(int entries)
{
    std::string text = "[CONFIG]\n";
    static const char* const modifiers[] = {"", "SHIFT", "CONTROL", "SHIFT+CONTROL", "ALT"};
    for (int n = 0; n < entries; ++n) {
        const int item = (n / 3) % 9;
        const int suffix = n % 3;
        char value[32];
        if (suffix == 0)
            std::snprintf(value, sizeof value, "0.0%d", 1 + n % 9);
        else if (suffix == 1)
            std::snprintf(value, sizeof value, "F%d", 1 + n % 24);
        else
            std::snprintf(value, sizeof value, "%s", modifiers[n % 5]);
        text += std::string(kStems[item]) + kSuffixes[suffix] + " = " + value + "\n";
    }
    return text;
}

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(fs::temp_directory_path() / ("zelvane-bench-" + std::to_string(::getpid()) + "-" + name))
{
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path ScratchFolder::setupFile() const
{
    return path_ / "Resources" / "plugins" / "Zelvane" / "Zelvane.ini";
}

void ScratchFolder::writeSetup(const std::string& text) const
{
    fs::create_directories(setupFile().parent_path());
    std::ofstream(setupFile(), std::ios::binary | std::ios::trunc) << text;
}

LoadedPlugin::LoadedPlugin(const fs::path& root, bool browsers)
{
    zsim::HostOptions o;
    o.root = root.string();
    o.dataRefEditor = o.dataRefTool = browsers;
    host_ = std::make_unique<zsim::Host>(o);
    std::string error;
    id_ = host_->load(ZLV_PLUGIN_PATH, error);
    if (id_ == XPLM_NO_PLUGIN_ID)
        fail("cannot load " ZLV_PLUGIN_PATH ": " + error);
}

LoadedPlugin::~LoadedPlugin() = default;

const zsim::PluginEntryPoints& LoadedPlugin::entry()
{
    return host_->plugins().find(id_)->entry;
}

FrameCalls frameCalls(zsim::Host& host, XPLMPluginID id)
{
    FrameCalls c{};
    std::vector<XPLMFlightLoop_f> loops;
    for (const zsim::FlightLoop& l : host.loops().all())
        if (l.owner == id && l.fn != nullptr && !l.dead)
            loops.push_back(l.fn);
    const std::vector<const zsim::Dataref*> refs = host.datarefs().liveOf(id);
    const std::vector<const zsim::Hotkey*> keys = host.hotkeys().liveOf(id);
    if (loops.size() != 10 || refs.size() != 9 || keys.size() != 9)
        fail("the plug-in registered " + std::to_string(loops.size()) + " flight loops, " +
             std::to_string(refs.size()) + " datarefs and " + std::to_string(keys.size()) +
             " hotkeys, not 10, 9 and 9");
    for (int i = 0; i < 9; ++i) {
        c.step[i] = loops[static_cast<std::size_t>(i) + 1];
        c.read[i] = refs[static_cast<std::size_t>(i)]->readInt;
        c.readRefcon[i] = refs[static_cast<std::size_t>(i)]->readRefcon;
    }
    // Each binding is described by its part's index.
    for (const zsim::Hotkey* k : keys) {
        const int item = std::atoi(k->description.c_str());
        if (item < 0 || item > 8)
            fail("a hotkey described as \"" + k->description + "\"");
        c.press[item] = k->callback;
        c.pressRefcon[item] = k->refcon;
    }
    return c;
}

XPLMFlightLoop_f announcementCall(zsim::Host& host, XPLMPluginID id)
{
    for (const zsim::FlightLoop& l : host.loops().all())
        if (l.owner == id && l.fn != nullptr && !l.dead)
            return l.fn;
    fail("the plug-in registered no flight loop");
}

void fail(const std::string& what)
{
    std::cerr << "zelvane-bench: " << what << "\n";
    std::exit(1);
}

}  // namespace bench
