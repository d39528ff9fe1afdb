#include "tools/session/PluginLoad.h"

#include "tools/session/SetupFiles.h"

#if defined(ZLV_LINKED_PLUGIN)
#include "sim/LinkedEntryPoints.h"
#endif

namespace zsim {

bool toolPluginLoadable(const std::string& path, std::string& error)
{
#if defined(ZLV_LINKED_PLUGIN)
    (void)path;
    (void)error;
    return true;
#else
    return pluginFileLoadable(path, error);
#endif
}

XPLMPluginID loadToolPlugin(Host& host, const std::string& path, std::string& error)
{
#if defined(ZLV_LINKED_PLUGIN)
    (void)path;
    (void)error;
    return host.loadLinked(linkedEntryPoints(), "Zelvane");
#else
    return host.load(path, error);
#endif
}

}  // namespace zsim
