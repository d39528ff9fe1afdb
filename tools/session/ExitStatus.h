// What zelvane-sim's exit status tells a script that runs it, from
// ExitStatus.def.
#pragma once

#include <string>

namespace zsim {

enum ExitStatus : int {
#define ZSIM_EXIT_STATUS(constant, status, meaning) constant = status,
#include "tools/session/ExitStatus.def"
#undef ZSIM_EXIT_STATUS
};

struct ExitStatusRow {
    int status;
    const char* meaning;
};

// Every status with its meaning, in order of status.
extern const ExitStatusRow kExitStatuses[];
extern const std::size_t kExitStatusCount;

// The statuses as the help shows them, one a line.
std::string exitStatusText();

}  // namespace zsim
