// The plug-in registry: the loaded plug-in libraries and the stand-ins of
// other plug-ins (DataRefEditor, DataRefTool) that record what they are sent.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/PluginLibrary.h"
#include "XPLMDefs.h"

namespace zsim {

struct ReceivedMessage {
    XPLMPluginID from = XPLM_NO_PLUGIN_ID;
    int message = 0;
    const void* param = nullptr;
    std::string text;  // the parameter read as text when it arrived
};

struct PluginEntry {
    enum class Kind { Library, Linked, StandIn };
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    Kind kind = Kind::StandIn;
    std::string label;           // file name or stand-in name, for reports
    std::filesystem::path file;  // a library's full path, or where a linked one is said to lie; else empty
    std::string name, signature, description;
    PluginEntryPoints entry;
    std::unique_ptr<PluginLibrary> library;
    bool loaded = true;
    bool started = false;
    bool enabled = false;
    std::vector<ReceivedMessage> received;
};

class Plugins {
public:
    Plugins();
    XPLMPluginID addStandIn(const std::string& label, const std::string& signature);
    XPLMPluginID addLibrary(std::unique_ptr<PluginLibrary> library, const std::string& label,
                            const std::filesystem::path& file);
    XPLMPluginID addLinked(const PluginEntryPoints& entry, const std::string& label,
                           const std::filesystem::path& file = {});

    PluginEntry* find(XPLMPluginID id);
    const PluginEntry* find(XPLMPluginID id) const;
    // Only plug-ins that are loaded now answer to their signature.
    XPLMPluginID findBySignature(const std::string& signature) const;
    XPLMPluginID findStandIn(const std::string& label) const;
    std::vector<PluginEntry*> all();

private:
    XPLMPluginID add(std::unique_ptr<PluginEntry> entry);
    std::vector<std::unique_ptr<PluginEntry>> entries_;  // id = index; 0 is the simulator
};

}  // namespace zsim
