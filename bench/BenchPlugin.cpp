/*
 * Sets up and picks apart the plug-in that the benchmarks measure. A ScratchFolder holds a setup
 * file, often made by setupText, and a LoadedPlugin loads the library into a host rooted there.
 * The caller then starts the plug-in through that host, and frameCalls gathers its callbacks into
 * plain arrays that can be called without any lookup. What cannot be set up ends the program
 * through fail.
 */
#include "BenchPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "tools/script/Report.h"

namespace bench {

namespace fs = std::filesystem;

const char* const kSuffixes[3] = {ZLV_KEY_TRANSITTIME, ZLV_KEY_HOTKEY, ZLV_KEY_HOTKEYMODIFIERS};

std::string setupText(int entries)
{
    std::string text = "[CONFIG]\n";
    static const char* const modifiers[] = {"", "SHIFT", "CONTROL", "SHIFT+CONTROL", "ALT"};
    for (int n = 0; n < entries; ++n) {
        // With nine parts, n = 31 gives item 1, suffix 1 and the value F8. From n = 27 on, keys
        // repeat with other values.
        const int item = (n / 3) % kParts;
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

// The process id keeps concurrent runs apart; within one process, objects of the same name share a
// folder.
ScratchFolder::ScratchFolder(const std::string& name)
    : path_(fs::temp_directory_path() / ("zelvane-bench-" + std::to_string(::getpid()) + "-" + name))
{
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal is ignored rather than thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path ScratchFolder::setupFile() const
{
    return path_ / "Resources" / "plugins" / ZLV_SETUP_FOLDER / ZLV_SETUP_FILE_NAME;
}

void ScratchFolder::writeSetup(const std::string& text) const
{
    fs::create_directories(setupFile().parent_path());
    // Binary mode keeps line ends and UTF-16 bytes as given, and the temporary stream closes the
    // file before the call returns.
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
    // The count is checked first because the loop below indexes arrays of exactly kParts.
    const std::vector<zsim::PartView> parts = zsim::partsOf(host, id);
    if (parts.size() != static_cast<std::size_t>(kParts))
        fail("the plug-in published " + std::to_string(parts.size()) + " parts, not " +
             std::to_string(kParts));
    for (int i = 0; i < kParts; ++i) {
        const zsim::PartView& p = parts[static_cast<std::size_t>(i)];
        if (p.step == nullptr || p.read == nullptr || !p.binding)
            fail(p.name + " has no stepping timer, read accessor or hotkey of its own");
        c.step[i] = p.step;
        c.read[i] = p.read;
        c.readRefcon[i] = p.readRefcon;
        c.press[i] = p.binding->callback;
        c.pressRefcon[i] = p.binding->refcon;
    }
    return c;
}

XPLMFlightLoop_f announcementCall(zsim::Host& host, XPLMPluginID id)
{
    if (const XPLMFlightLoop_f announce = zsim::announcementOf(host, id))
        return announce;
    fail("the plug-in registered no flight loop");
}

void fail(const std::string& what)
{
    std::cerr << "zelvane-bench: " << what << "\n";
    std::exit(1);
}

}  // namespace bench
