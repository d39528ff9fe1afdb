// check --aircraft: the plug-in asked for its names, the aircraft read for
// them, and the setup file the plug-in would read there checked.
#include <algorithm>
#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "setup/ZLV_LogTexts.h"
#include "tools/check/Check.h"
#include "tools/session/Session.h"
#include "tools/session/SetupFiles.h"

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

// The folders below `plugins` that hold a copy of Zelvane: one named for it
// or holding a Zelvane.ini, with a plug-in file as the archive lays them out.
std::vector<fs::path> zelvaneCopies(const fs::path& plugins)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(plugins, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        std::error_code e;
        if (!fs::is_directory(folder, e) ||
            (folder.filename() != ZLV_SETUP_FOLDER && !fs::exists(folder / ZLV_SETUP_FILE_NAME, e)))
            continue;
        for (const char* file : {"64/win.xpl", "64/lin.xpl", "64/mac.xpl", "mac.xpl"})
            if (fs::is_regular_file(folder / fs::u8path(file), e)) {
                found.push_back(folder);
                break;
            }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Where the check's own root holds the aircraft's copy of Zelvane, the
// plug-in and its Zelvane.ini.
const char* const kAircraftPluginFolder = "Aircraft/plugins/" ZLV_SETUP_FOLDER;
// The plug-in takes its own file's path from the host's 256 bytes only
// when it ends before the last of them (255 bytes may be a cut).
constexpr std::size_t kLongestPluginPath = 254;

// A file laid out for the plug-in to find: its bytes, or, when the tools
// cannot read it, an empty file in its place, so that the plug-in finds one
// there as it would and the check names what is wrong with it.
std::string laidOut(const std::string& path)
{
    std::string text, why;
    return readSetupFile(path, text, why) ? text : std::string();
}

// Which of the setup files the plug-in reads, in a session with them laid
// out as the simulator would have them: the simulator's own file from
// `root`, and the aircraft's copy beside the plug-in in its plugins folder.
// The plug-in names in its log the copy beside it when it reads that one,
// and says so when it finds none; else it read the simulator's file, the
// one file laid out when there is no other (a plug-in that speaks of no
// file at all is taken to read what lies there).
ExitStatus setupFileRead(const std::string& plugin, const std::optional<std::string>& global,
                         const std::optional<std::string>& aircraft, SetupChoice& choice, std::string& error)
{
    SessionFiles files;
    if (global)
        files.setup = laidOut(*global);
    files.pluginFolder = kAircraftPluginFolder;
    if (aircraft)
        files.besidePlugin = laidOut(*aircraft);
    std::vector<std::string> faults;
    std::string tooLong;
    const ExitStatus ran = runStarted(
        plugin, files,
        [&](Host& host, XPLMPluginID id) {
            // A plug-in that cannot tell its own folder finds no copy there:
            // its "none" would be blamed on the aircraft.
            const std::string placed = host.plugins().find(id)->file.u8string();
            if (aircraft && placed.size() > kLongestPluginPath)
                tooLong = "TMPDIR is too long for the plug-in: in the temporary root " +
                          host.rootPath().u8string() + " its own file's path, " + placed +
                          ", would be longer than the " + std::to_string(kLongestPluginPath) +
                          " bytes it takes; set TMPDIR to a shorter folder";
            const fs::path beside = host.rootPath() / fs::u8path(kAircraftPluginFolder) / ZLV_SETUP_FILE_NAME;
            const std::string fileLine = ZLV_LOG_SETUP_FILE;
            bool none = false, besideRead = false;
            for (const std::string& line : host.log().lines()) {
                none = none || line == ZLV_LOG_NO_FILE;
                if (line.rfind(fileLine, 0) != 0)
                    continue;
                const fs::path named = fs::u8path(line.substr(fileLine.size()));
                std::error_code ec;
                besideRead = besideRead || fs::equivalent(named, beside, ec) ||
                             named.lexically_normal() == beside.lexically_normal();
            }
            choice = none         ? SetupChoice::None
                     : besideRead ? SetupChoice::Aircraft
                     : global     ? SetupChoice::Global
                     : aircraft   ? SetupChoice::Aircraft
                                  : SetupChoice::None;
        },
        faults, error);
    if (ran == kExitOk && !tooLong.empty() && choice == SetupChoice::None) {
        error = tooLong;
        return kExitNoFile;
    }
    return ran;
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

    // The plug-in itself tells which file it reads: the simulator's own, as
    // it stands under --root, or the aircraft's.
    std::optional<std::string> global;
    if (root && fs::is_regular_file(fs::u8path(setupFilePath(*root)), ec))
        global = fs::u8path(setupFilePath(*root)).generic_u8string();
    SetupChoice choice = SetupChoice::Given;
    if (file.empty())
        if (const ExitStatus read = setupFileRead(plugin, global, scan.setupFile, choice, error);
            read != kExitOk)
            return read;
    std::string setup = choice == SetupChoice::Given      ? file
                        : choice == SetupChoice::Global   ? global.value_or("")
                        : choice == SetupChoice::Aircraft ? scan.setupFile.value_or("")
                                                          : std::string();
    std::optional<std::string> ignored;
    if (choice == SetupChoice::Global)
        ignored = scan.setupFile;
    if (const ExitStatus ran = checkSetupFile(plugin, setup, report, error); ran != kExitOk)
        return ran;
    report.aircraft = judgeAircraft(std::move(scan), names, report.parts, choice, setup, ignored);
    // A folder or an object of the aircraft that cannot be read leaves the
    // check unfinished, whatever the rest holds: an error.
    for (AircraftFinding& f : report.aircraft->findings)
        if (f.kind == "unreadable")
            f.error = true;

    // Two copies are two plug-ins with one signature: the simulator loads
    // its global plug-ins first and refuses the aircraft's (our reading of
    // "signatures are unique").
    if (root) {
        const std::vector<fs::path> own = zelvaneCopies(fs::u8path(folder) / "plugins");
        const std::vector<fs::path> installed = zelvaneCopies(fs::u8path(*root) / "Resources" / "plugins");
        if (!own.empty() && !installed.empty())
            report.aircraft->findings.push_back(
                {false, "installed-twice", "", 0, "", "", "",
                 "Zelvane is both in the aircraft (" + own.front().generic_u8string() +
                     ") and installed in the simulator (" + installed.front().generic_u8string() +
                     "): two plug-ins with one signature, so the simulator runs the one it loads first, "
                     "the installed one, and refuses the aircraft's; that one reads " +
                     fs::u8path(setupFilePath(*root)).generic_u8string() +
                     " where there is one, else the Zelvane.ini beside it"});
    }
    return kExitOk;
}

}  // namespace zsim
