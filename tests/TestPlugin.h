// The plug-in file the tests that load one load, the suite's one way of
// naming it: the file in the environment variable ZLV_TEST_PLUGIN when that
// is set (a file another build made: the shipped lin.xpl or win.xpl, a Mac
// file, which the test presets name), otherwise the plug-in this build
// makes. Nothing of the path is compiled into a test, so one build of the
// suite runs on any of those files.
#pragma once

#include <string>

namespace zlvtest {

// The file's path, as the test program names files: under Wine, an absolute
// path given in ZLV_TEST_PLUGIN is this machine's, seen on drive Z:.
const std::string& pluginPath();

// Whether the file is a Mac plug-in (a Mach-O file or a universal one, by its
// first bytes), which the simulated host loads with its own Mach-O loader
// where the system's loader loads the others.
bool pluginIsMachO();

}  // namespace zlvtest
