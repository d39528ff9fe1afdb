// The tools' own temporary roots removed when a signal ends the process,
// as a normal end removes them.
#pragma once

namespace zsim {

// From now on, SIGINT, SIGTERM and SIGHUP remove every root this process
// made for itself in the temporary folder before the signal ends it as it
// would have. (Windows has no such signals to catch; a console's Ctrl-C
// there leaves the root.)
void removeTemporaryRootsOnSignals();

}  // namespace zsim
