// The sample Zelvane.ini shipped with the plug-in, built into zelvane-sim
// so the demo runs with it wherever the program is.
#pragma once

namespace zsim {
extern const char* const kSampleSetupFile;
}
