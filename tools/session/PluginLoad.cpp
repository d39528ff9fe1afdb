#include "tools/session/PluginLoad.h"

#include "tools/session/SetupFiles.h"

#if defined(ZLV_LINKED_PLUGIN)
extern "C" {
int XPluginStart(char*, char*, char*);
void XPluginStop(void);
int XPluginEnable(void);
void XPluginDisable(void);
void XPluginReceiveMessage(XPLMPluginID, int, void*);
}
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
    return host.loadLinked({XPluginStart, XPluginStop, XPluginEnable, XPluginDisable, XPluginReceiveMessage},
                           "Zelvane");
#else
    return host.load(path, error);
#endif
}

}  // namespace zsim
