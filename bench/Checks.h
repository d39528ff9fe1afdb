// What the benchmarks compare must be the same work; each check stops the
// program when it is not. They run before any timing, and alone with
// --check.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// The plug-in's frame and the Lua script's frame move the nine parts alike,
// frame for frame, with every part moving.
void checkFrames();
// The setup files of every size parse cleanly, in the plug-in and in inih.
void checkStartup();
// The names of the worst setup files, each measured as worst/parse/NAME
// beside worst/read/NAME.
std::vector<std::string> worstFileNames();
// The aircraft scan reads the whole object and finds every animation in it.
void checkAircraft();

// Heap use of every callback and the plug-in's static footprint, as
// (what, figure) pairs.
std::vector<std::pair<std::string, std::string>> memoryReport();

}  // namespace bench
