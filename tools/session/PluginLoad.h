// How the tools load the plug-in into their host. From its file, as the
// simulator does; or, in a build that has the plug-in's code linked in
// (ZLV_LINKED_PLUGIN: WebAssembly, which loads no library), through its
// entry points, which in a fresh process start as a fresh load would.
#pragma once

#include <string>

#include "sim/Host.h"

namespace zsim {

// Whether the plug-in can be loaded from `path` (always, when linked in);
// if not, why, in `error`.
bool toolPluginLoadable(const std::string& path, std::string& error);

XPLMPluginID loadToolPlugin(Host& host, const std::string& path, std::string& error);
// The plug-in at `path` loaded as if it lay at `placed` (a file in the
// host's own root): a copy of it put there and loaded, or, when linked in,
// the host told that it lies there.
XPLMPluginID loadToolPluginAt(Host& host, const std::string& path, const std::string& placed,
                              std::string& error);

}  // namespace zsim
