// Features: behaviours a plug-in asks the host for by name. The host offers
// a fixed set; each plug-in enables or disables any of them for itself alone,
// and starts with none enabled.
#pragma once

#include <map>
#include <set>
#include <string>

#include "XPLMDefs.h"

namespace zsim {

// The host names files in the system's own form, UTF-8 with "/" between
// folders, for a plug-in that enables it; in the host's older form (a Mac's
// colon path, Windows' ANSI code page and backslashes) for one that does not.
extern const char* const kNativePathsFeature;

class Features {
public:
    explicit Features(std::set<std::string> offered) : offered_(std::move(offered)) {}

    bool has(const std::string& name) const { return offered_.count(name) != 0; }
    // False, and nothing changes, when the host has no such feature.
    bool enable(XPLMPluginID plugin, const std::string& name, bool on);
    bool enabled(XPLMPluginID plugin, const std::string& name) const;
    // An unloaded plug-in's choices go with it: loaded again, it starts
    // with none enabled.
    void forget(XPLMPluginID plugin) { enabled_.erase(plugin); }

private:
    std::set<std::string> offered_;
    std::map<XPLMPluginID, std::set<std::string>> enabled_;
};

}  // namespace zsim
