// zelvane-sim plot: runs a script and draws every part's position over
// simulated time as an SVG picture, one line a part, with the presses,
// commands and menu clicks marked; the picture an author wants when timing
// animations.
// Parts that never move are listed as at rest rather than drawn.
//
// The figure carries its data: the root's data-time-to-x ("a b": x = a + b t)
// and data-position-to-y ("c d": y = c + d v) turn each polyline point back
// into a time and a position; each part is a group with data-part and
// data-dataref (and data-at-rest with its value, hidden, when it never
// moved), each press a group with data-time, data-key, data-modifiers and
// data-bindings, each command one with data-time, data-command, data-held
// (seconds from begin to end) and data-handlers, each menu click one with
// data-time and data-menu-item (its path).
#pragma once

#include <string>

#include "tools/script/Recorder.h"

namespace zsim {

// `framePeriod` tells a command's click (one frame) from a hold.
std::string plotSvg(const Recorder& recording, const std::string& title, double framePeriod);

// argv[0] is "plot".
int plotMain(int argc, char** argv);

}  // namespace zsim
