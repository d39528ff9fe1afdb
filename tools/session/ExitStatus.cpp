/*
 * Turns the rows of ExitStatus.def into the table of exit statuses and the help's lines.
 */
#include "tools/session/ExitStatus.h"

#include <cstdio>
#include <iterator>

namespace zsim {

const ExitStatusRow kExitStatuses[] = {
#define ZSIM_EXIT_STATUS(constant, status, meaning) {status, meaning},
#include "tools/session/ExitStatus.def"
#undef ZSIM_EXIT_STATUS
};

const std::size_t kExitStatusCount = std::size(kExitStatuses);

std::string exitStatusText()
{
    std::string text;
    for (const ExitStatusRow& row : kExitStatuses) {
        char number[8];
        // The number is right-aligned in four columns with two spaces after it: status 3 makes six
        // characters, which with the NUL fit the eight bytes.
        std::snprintf(number, sizeof number, "%4d  ", row.status);
        text += number + std::string(row.meaning) + "\n";
    }
    return text;
}

}  // namespace zsim
