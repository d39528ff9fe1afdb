// The tools' own temporary roots removed when a signal ends the process,
// as a normal end removes them.
#pragma once

namespace zsim {

// From now on, every signal that ends the process and can be caught (those
// sent to end it, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
// SIGXCPU and the rest, and those of a crash or an abort) removes every
// root this process made for itself in the temporary folder before the
// signal ends it as it would have; SIGPIPE is ignored, so a closed output
// is a write that fails. (Windows has no such signals to catch; a
// console's Ctrl-C there leaves the root.)
void removeTemporaryRootsOnSignals();

// Removes the roots of the tools' own (zelvane-sim-PID-N) in the temporary
// folder whose process no longer exists: what a SIGKILL, or a crash no
// handler saw, left behind. Only this user's folders.
void removeStaleTemporaryRoots();

}  // namespace zsim
