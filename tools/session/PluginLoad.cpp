/*
 * Settles at build time whether the plug-in comes from a library file or from entry points linked
 * into the program. The linked branches ignore `path` and leave `error` untouched, so callers make
 * the same calls in either build. toolPluginLoadable needs no host, so it can be asked before one
 * is made.
 */
#include "tools/session/PluginLoad.h"

#include <filesystem>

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

XPLMPluginID loadToolPluginAt(Host& host, const std::string& path, const std::string& placed,
                              std::string& error)
{
#if defined(ZLV_LINKED_PLUGIN)
    (void)path;
    (void)error;
    return host.loadLinked({XPluginStart, XPluginStop, XPluginEnable, XPluginDisable, XPluginReceiveMessage},
                           "Zelvane", placed);
#else
    namespace fs = std::filesystem;
    const fs::path copy = fs::u8path(placed);
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    // One `ec` carries the first failure of the two steps to the check below. overwrite_existing
    // replaces a copy that an earlier session in the same root put there.
    if (!ec)
        fs::copy_file(fs::u8path(path), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy it to " + copy.u8string() + ": " + ec.message();
        return XPLM_NO_PLUGIN_ID;
    }
    return host.load(placed, error);
#endif
}

}  // namespace zsim
