// zelvane-sim live: the plug-in in real time in the terminal. The nine
// parts as bars with their values and bindings, the last lines of the log;
// keys typed reach the host as the simulator's virtual keys and flags, so a
// part's key moves it on screen. "q" quits and stops the plug-in cleanly.
#pragma once

namespace zsim {

// argv[0] is "live".
int liveMain(int argc, char** argv);

}  // namespace zsim
