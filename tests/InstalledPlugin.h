// The built plug-in installed in a host's simulator folder with a setup
// file beside it, as a pilot has it: what the tests of a whole plug-in
// among the simulator's rules (its messages, the pilot's plug-in manager,
// another plug-in's reads) start from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SetupFolder.h"
#include "TestPlugin.h"
#include "sim/Host.h"

// Writes the setup file under the host's root and loads the plug-in file
// the tests name; not started.
inline XPLMPluginID loadInstalledPlugin(zsim::Host& host, const std::string& setup)
{
    const std::filesystem::path root(host.root());
    std::filesystem::create_directories(setupFolderUnder(root));
    std::ofstream(setupFileUnder(root), std::ios::binary) << setup;
    std::string error;
    const XPLMPluginID id = host.load(zlvtest::pluginPath(), error);
    EXPECT_NE(id, XPLM_NO_PLUGIN_ID) << error;
    return id;
}

// A dataref as the aircraft reads it; -1000 where there is none to read.
inline int readPart(zsim::Host& host, const char* name)
{
    return host.readInt(name).value_or(-1000);
}

// A command clicked: its begin and end phases in one frame.
inline void clickCommand(zsim::Host& host, const std::string& command)
{
    const XPLMCommandRef c = host.commands().find(command);
    ASSERT_NE(c, nullptr) << command;
    host.commandPhase(c, xplm_CommandBegin);
    host.commandPhase(c, xplm_CommandEnd);
}
