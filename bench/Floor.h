// The floor of a frame: the same nineteen indirect calls the host makes into
// the plug-in in a frame, into functions that each do one load and one
// store. What the plug-in costs above this is its own work.
#pragma once

#include "BenchPlugin.h"

namespace bench {

FrameCalls floorCalls();

}  // namespace bench
