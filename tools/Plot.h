// zelvane-sim plot: runs a script and draws every part's position over
// simulated time as an SVG picture, one line a part, with the presses
// marked; the picture an author wants when timing animations.
//
// The figure carries its data: the root's data-time-to-x ("a b": x = a + b t)
// and data-position-to-y ("c d": y = c + d v) turn each polyline point back
// into a time and a position; each part is a group with data-part and
// data-dataref, each press a group with data-time, data-key, data-modifiers
// and data-bindings.
#pragma once

#include <string>

#include "tools/Recorder.h"

namespace zsim {

std::string plotSvg(const Recorder& recording, const std::string& title);

// argv[0] is "plot".
int plotMain(int argc, char** argv);

}  // namespace zsim
