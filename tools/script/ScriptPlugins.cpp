// The script's commands about the plug-ins themselves: the pilot's plug-in
// manager (disable, enable), the stand-ins for other plug-ins (load,
// received), and the plug-in's own stop and start.
#include "tools/script/Script.h"

#include <cstdio>

namespace zsim {

// The pilot's plug-in manager: the plug-in stays loaded and started.
bool Script::disable(const Words&, const std::string&, std::string& error)
{
    const PluginEntry* p = host_.plugins().find(plugin_);
    if (!p->started || !p->enabled) {
        error = !p->started ? "the plug-in is not started" : "the plug-in is already disabled";
        return false;
    }
    host_.disable(plugin_);
    stamp() << "disable " << p->name << "\n";
    return true;
}

bool Script::enable(const Words&, const std::string&, std::string& error)
{
    const PluginEntry* p = host_.plugins().find(plugin_);
    if (!p->started || p->enabled) {
        error = !p->started ? "the plug-in is not started" : "the plug-in is already enabled";
        return false;
    }
    const bool enabled = host_.enable(plugin_);
    stamp() << "enable " << p->name << (enabled ? "" : " -> 0: it stays disabled") << "\n";
    return true;
}

bool Script::load(const Words& w, const std::string&, std::string& error)
{
    const char* signature = w[1] == "DataRefEditor" ? kDataRefEditorSignature
                            : w[1] == "DataRefTool" ? kDataRefToolSignature
                                                    : nullptr;
    if (signature == nullptr) {
        error = "no stand-in \"" + w[1] + "\" (DataRefEditor or DataRefTool)";
        return false;
    }
    if (host_.plugins().findBySignature(signature) != XPLM_NO_PLUGIN_ID) {
        error = w[1] + " is already loaded";
        return false;
    }
    host_.loadStandIn(w[1], signature);
    stamp() << "load " << w[1] << "\n";
    return true;
}

bool Script::received(const Words& w, const std::string&, std::string& error)
{
    XPLMPluginID standIn = host_.plugins().findStandIn(w[1]);
    if (standIn == XPLM_NO_PLUGIN_ID) {
        error = w[1] + " is not loaded";
        return false;
    }
    const auto& got = host_.plugins().find(standIn)->received;
    stamp() << "received " << w[1] << ": " << got.size() << (got.size() == 1 ? " message" : " messages")
            << "\n";
    for (const ReceivedMessage& m : got) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%08x", static_cast<unsigned>(m.message));
        out_ << "           " << number << " " << m.text << "\n";
    }
    return true;
}

bool Script::stop(const Words&, const std::string&, std::string& error)
{
    if (!host_.plugins().find(plugin_)->started) {
        error = "the plug-in is not started";
        return false;
    }
    host_.stop(plugin_);
    stopped();
    return true;
}

bool Script::start(const Words&, const std::string&, std::string& error)
{
    if (host_.plugins().find(plugin_)->started) {
        error = "the plug-in is already started";
        return false;
    }
    // Loaded afresh, as the simulator loads a plug-in for each start:
    // nothing of the last run (an interval the file no longer sets) lives
    // on in its storage.
    std::string why;
    if (!host_.reload(plugin_, why)) {
        error = "cannot load the plug-in again: " + why;
        lost_ = true;
        return false;
    }
    started(host_.start(plugin_));
    return true;
}

}  // namespace zsim
