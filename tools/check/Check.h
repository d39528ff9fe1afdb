// zelvane-sim check: what the plug-in makes of a setup file. The plug-in
// is started with the file in a root of its own; the report shows every
// part's interval and binding as the host sees them, the plug-in's log, and
// warnings for what it applies silently and is almost always a mistake.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/aircraft/Aircraft.h"
#include "tools/session/ExitStatus.h"
#include "tools/script/Report.h"
#include "tools/script/ReportText.h"

namespace zsim {

struct CheckWarning {
    std::string kind;                // "zero-interval", "unknown-key-name", ...
    int line = 0;                    // the line of the file to look at
    std::vector<std::string> parts;  // part names, as partName() gives them
    std::vector<std::string> keys;   // the setup keys concerned
    std::string message;
};

// The frame rates a full run is measured at, as the simulator would run it:
// the host calls a timer only between frames, at the first frame that
// begins once its interval has passed, so each step is a little late.
constexpr int kMeasuredRates[] = {30, 60, 120};
// How many sessions each rate is measured in, each with frames of its own
// lengths (the host's frame seeds 1 to this).
constexpr int kMeasuredSessions = 10;

// A part's full run from 0 to 99 at one frame rate, as the host measured
// it: from the timer call at which it was opened to the one that brought it
// to 99, the shortest and the longest of the sessions. None when it never
// gets there (an interval of 0), takes longer than kLongestMeasuredRun in
// any session (then `opened`), or could not be timed (no interval read, no
// open command).
struct MeasuredRun {
    int fps = 0;
    std::optional<double> shortest, longest;
    bool opened = false;  // the part was opened and watched
};

constexpr double kLongestMeasuredRun = 3600.0;

struct CheckReport {
    std::string file;
    std::vector<PartView> parts;
    std::vector<std::vector<MeasuredRun>> runs;  // beside parts, one a rate of kMeasuredRates
    std::vector<std::string> log;
    std::vector<CheckWarning> warnings;  // in line order, that no part can move last
    bool fileRead = true;                // the plug-in found the file
    bool parseError = false;
    std::vector<std::string> faults;         // what the plug-in left registered
    std::optional<AircraftReport> aircraft;  // with --aircraft
    // Why the file is no text, when it is none: then nothing was run.
    std::optional<std::string> notText;

    // The status check exits with: kExitFault when the plug-in left
    // something registered; else the worse of the file's (kExitOk clean,
    // kExitWarnings warnings only, kExitNoFile a parse error or no file)
    // and the aircraft's (warnings, or kExitNoFile for errors).
    ExitStatus status() const;
};

// Runs the plug-in with the file at `path` as its setup file (with none
// when `path` is empty) and fills the report: kExitOk when it ran. A file
// that is not text (an executable, a NUL-heavy or binary file with no
// encoding mark) is kExitNoFile with why in the report's notText, and not
// run. A file that cannot be read is kExitNoFile, a plug-in that cannot be
// loaded kExitCannotLoad and a root that cannot be made kExitCannotWrite,
// each with the reason in `error`.
ExitStatus checkSetupFile(const std::string& plugin, const std::string& path, CheckReport& report,
                          std::string& error);

// With an aircraft: reads the aircraft in `folder`, then checks the setup
// file the plug-in reads there (`file` when given; else the simulator's own
// under `root`, which takes precedence, or the aircraft's own), and fills
// the report's aircraft section (AircraftCheck.cpp).
ExitStatus checkAircraft(const std::string& plugin, const std::string& folder,
                         const std::optional<std::string>& root, const std::string& file, CheckReport& report,
                         std::string& error);

// Why a setup file's bytes are no text, or none when they are: an
// executable's magic, or a first stretch mostly NUL bytes, control
// characters or bytes of no UTF-8 character, with no byte-order mark.
std::optional<std::string> notTextReason(const std::string& bytes);

// The report as text for a person, and as JSON for scripts (CheckOutput.cpp).
std::string checkText(const CheckReport& report);
std::string checkJson(const CheckReport& report);
// The one line, or JSON object, for a file that is not text.
std::string notTextLine(const std::string& file, const std::string& why);
std::string notTextJson(const std::string& file, const std::string& why);

// argv[0] is "check".
int checkMain(int argc, char** argv);

}  // namespace zsim
