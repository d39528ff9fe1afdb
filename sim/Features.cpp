/*
 * Keeps a set of enabled feature names per plug-in, refusing names outside the offered set; a
 * plug-in with no set yet reads as having none enabled.
 */
#include "sim/Features.h"

namespace zsim {

const char* const kNativePathsFeature = "XPLM_USE_NATIVE_PATHS";

bool Features::enable(XPLMPluginID plugin, const std::string& name, bool on)
{
    if (!has(name))
        return false;
    if (on)
        enabled_[plugin].insert(name);
    else
        enabled_[plugin].erase(name);
    return true;
}

bool Features::enabled(XPLMPluginID plugin, const std::string& name) const
{
    const auto it = enabled_.find(plugin);
    return it != enabled_.end() && it->second.count(name) != 0;
}

}  // namespace zsim
