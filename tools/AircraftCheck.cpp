// check --aircraft: the plug-in asked for its names, the aircraft read for
// them, and the setup file the plug-in would read there checked.
#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tools/Check.h"
#include "tools/SetupFiles.h"

namespace zsim {

namespace fs = std::filesystem;

namespace {

bool stderrIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

ExitStatus checkAircraft(const std::string& plugin, const std::string& folder,
                         const std::optional<std::string>& root, const std::string& file, CheckReport& report,
                         std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(fs::u8path(folder), ec)) {
        error = (fs::exists(fs::u8path(folder), ec) ? folder + " is not a folder"
                                                    : "no aircraft folder " + folder);
        return kExitNoFile;
    }
    if (fs::directory_iterator(fs::u8path(folder), ec); ec) {
        error = "aircraft folder " + folder + " cannot be read";
        return kExitNoFile;
    }
    PluginNames names;
    if (const ExitStatus asked = pluginNames(plugin, names, error); asked != kExitOk)
        return asked;
    AircraftScan scan = scanAircraft(folder, names.prefix, stderrIsTerminal() ? &std::cerr : nullptr);

    // The plug-in reads the simulator's own file where there is one, and
    // the one beside it in the aircraft only where there is not.
    std::optional<std::string> global;
    if (root && fs::is_regular_file(fs::u8path(setupFilePath(*root)), ec))
        global = fs::u8path(setupFilePath(*root)).generic_u8string();
    SetupChoice choice = SetupChoice::None;
    std::string setup;
    std::optional<std::string> ignored;
    if (!file.empty()) {
        choice = SetupChoice::Given;
        setup = file;
    } else if (global) {
        choice = SetupChoice::Global;
        setup = *global;
        ignored = scan.setupFile;
    } else if (scan.setupFile) {
        choice = SetupChoice::Aircraft;
        setup = *scan.setupFile;
    }
    if (const ExitStatus ran = checkSetupFile(plugin, setup, report, error); ran != kExitOk)
        return ran;
    report.aircraft = judgeAircraft(std::move(scan), names, report.parts, choice, setup, ignored);
    // A folder or an object of the aircraft that cannot be read leaves the
    // check unfinished, whatever the rest holds: an error.
    for (AircraftFinding& f : report.aircraft->findings)
        if (f.kind == "unreadable")
            f.error = true;
    return kExitOk;
}

}  // namespace zsim
