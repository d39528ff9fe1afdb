/*
 * Carries out the check command. checkMain reads the words, hands the work to checkSetupFile or
 * checkAircraft and prints the report. checkSetupFile runs the plug-in on the file's text, takes
 * parts, log and settings from the host while a session is up, and derives the warnings from them.
 * The status these functions return says whether the check could be carried through; what it found
 * is in the CheckReport, whose status() becomes the exit status only after a run that returned
 * kExitOk.
 */
#include "tools/check/Check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

#include "tools/check/CheckSteps.h"
#include "tools/script/KeyNames.h"
#include "tools/session/CommandLine.h"
#include "tools/session/Session.h"
#include "tools/session/SetupFiles.h"
#include "tools/check/SetupKeys.h"

namespace zsim {

namespace {

const char* const kCheckHelp =
    "usage: zelvane-sim check FILE [--json] [--plugin PATH]\n"
    "       zelvane-sim check --aircraft DIR [FILE] [--root DIR] [--json] [--plugin PATH]\n"
    "Starts the plug-in with FILE as its Zelvane.ini and reports each part's step interval,\n"
    "full run, binding as registered and when its key fires (on press, on release, never),\n"
    "the full run as the simulator runs it at 30, 60 and 120 frames a second, the plug-in's\n"
    "log, and warnings, each naming its line. --json gives the same as JSON. --aircraft DIR\n"
    "also reads the aircraft's .acf and every OBJ8 object below DIR for the plug-in's\n"
    "datarefs and commands, and checks the Zelvane.ini the plug-in reads there (FILE\n"
    "instead, when given); --root DIR is the simulator's folder, whose\n"
    "Resources/plugins/Zelvane/Zelvane.ini takes precedence, and a Zelvane installed there\n"
    "as well as in the aircraft is warned of. Exit status: 0 clean,\n"
    "1 warnings only, 2 a parse error, no file or an error in the aircraft;\n"
    "zelvane-sim help lists the others.\n";

}  // namespace

// Faults outrank all else. Otherwise the worse of the file and the aircraft counts, which std::max
// finds because a higher status is a worse one: a file with warnings only (1) and an aircraft in
// error (2) give 2.
ExitStatus CheckReport::status() const
{
    if (!faults.empty())
        return kExitFault;
    ExitStatus file = !fileRead || parseError ? kExitNoFile : warnings.empty() ? kExitOk : kExitWarnings;
    if (aircraft)
        file = std::max(file, aircraft->status());
    return file;
}

ExitStatus checkSetupFile(const std::string& plugin, const std::string& path, CheckReport& report,
                          std::string& error)
{
    // Whatever the caller had in the report is lost here, so checkAircraft adds its findings only
    // after this function has returned.
    report = CheckReport{};
    report.file = path.empty() ? "(no setup file)" : path;
    // Stays empty when no path is given, which is not the same as an empty file: measureRuns is
    // handed the optional itself, and the byte order is looked at only when there is a text.
    std::optional<std::string> text;
    if (!path.empty() && !readSetupFile(path, text.emplace(), error))
        return kExitNoFile;
    // Refused before any plug-in is started. `error` is not set on this path; the reason travels
    // in `report.notText`.
    if (text)
        if (const std::optional<std::string> why = notTextReason(*text)) {
            report.notText = why;
            return kExitNoFile;
        }
    // Declared outside the callback, which fills them by reference, because the warnings are made
    // after measureRuns has returned and the host is no longer at hand.
    std::vector<FileEntry> entries;
    std::vector<RawPiece> pieces;
    bool utf16 = false;
    // What the plug-in made of the file is seen in the first of the timed
    // sessions, before its timing.
    const ExitStatus ran = measureRuns(plugin, text, report, error, [&](Host& host, XPLMPluginID id) {
        report.parts = partsOf(host, id);
        report.log = host.log().lines();
        // The copy the plug-in read, read again by its own first pass,
        // and piece by piece by its own line reader.
        entries = readSetupEntries(setupFilePath(host.root())).value_or(std::vector<FileEntry>{});
        pieces = readPieces(setupFilePath(host.root()), utf16);
    });
    if (ran != kExitOk)
        return ran;

    // The missing file is known by a whole line, the parse error by the start of one, since more
    // text may follow it. Both flags lead status() to kExitNoFile, but neither stops the check, so
    // the warnings are still gathered.
    for (const std::string& line : report.log) {
        if (line == kNoFileLine)
            report.fileRead = false;
        if (line.rfind(kParseErrorPrefix, 0) == 0)
            report.parseError = true;
    }

    // Keys that splitSetupKey cannot split are left out. The second loop takes the split for
    // granted, so settingsWithoutEquals must go on giving only keys that do split.
    std::vector<std::string> stems;
    for (const FileEntry& e : entries)
        if (auto key = splitSetupKey(e.key))
            stems.push_back(key->stem);
    // A setting the plug-in skips for want of a "=" is about a part too.
    for (const SkippedSetting& s : settingsWithoutEquals(pieces))
        stems.push_back(splitSetupKey(s.key)->stem);
    std::map<std::string, std::size_t> parts;
    // The stems are asked of a plug-in started with a file of its own.
    if (const ExitStatus asked = partsOfStems(plugin, stems, parts, error); asked != kExitOk)
        return asked;

    if (text)
        byteOrderWarning(*text, report.warnings);
    // Needs `utf16` as readPieces set it in the callback. The warnings are added in the order of
    // these calls: byte order, raw lines, then entries.
    rawLineWarnings(pieces, utf16, report.warnings);
    // Comes last because it reads the report as well, whose parts and log must be filled by then.
    entryWarnings(report, entries, pieces, parts);
    return kExitOk;
}

int checkMain(int argc, char** argv)
{
    std::optional<std::string> aircraft, root;
    bool json = false;
    // check runs the plug-in in a root of its own, so of the host options
    // only --plugin applies; --root only names where the simulator's own
    // setup file would be.
    auto checkOption = [&](int count, char** words, int& i, std::string& error) {
        const std::string a = words[i];
        // Takes the word after the option and moves `i` onto it, so that it is not read again as
        // the file. With "--root X" and `i` on "--root", X is returned and `i` ends on X. As the
        // last word, the option sets `error` and `i` stays.
        auto value = [&](const char* what) {
            if (i + 1 >= count)
                error = a + " needs " + what;
            return i + 1 < count ? std::string(words[++i]) : std::string();
        };
        if (a == "--json") {
            json = true;
        } else if (a == "--aircraft") {
            aircraft = value("an aircraft folder");
        } else if (a == "--root") {
            root = value("the simulator's folder");
        } else {
            // Tells readArguments that the word is not one of these options.
            return false;
        }
        return true;
    };
    const ReadWords words = readArguments(
        argc, argv, {"zelvane-sim check", kCheckHelp, "file", false, checkOption}, std::cout, std::cerr);
    if (words.ended)
        return *words.ended;
    const std::string& file = words.operand;
    // With --aircraft the file may be left out: checkAircraft then finds out from the plug-in
    // which one it reads.
    if (file.empty() && !aircraft) {
        usageError(std::cerr, "zelvane-sim check", "no setup file given");
        return kExitUsage;
    }
    if (root && !aircraft) {
        usageError(std::cerr, "zelvane-sim check", "--root goes with --aircraft");
        return kExitUsage;
    }
    const std::string& plugin = words.options.plugin;

    CheckReport report;
    std::string error;
    const ExitStatus ran = aircraft ? checkAircraft(plugin, *aircraft, root, file, report, error)
                                    : checkSetupFile(plugin, file, report, error);
    // Must come before the tests of `ran`: checkSetupFile returns kExitNoFile here with no message
    // in `error`, and the general branch below would print an empty one.
    if (report.notText) {
        // One line, and not a byte of the file: its bytes could drive the terminal.
        std::cout << (json ? notTextJson(report.file, *report.notText)
                           : notTextLine(report.file, *report.notText));
        return ran;
    }
    // Has its own message, which names the plug-in, and so stands before the branch for every
    // other failure.
    if (ran == kExitCannotLoad) {
        std::cerr << "zelvane-sim check: cannot load plug-in " << plugin << ": " << error << "\n";
        return ran;
    }
    if (ran != kExitOk) {
        std::cerr << "zelvane-sim check: " << error << "\n";
        return ran;
    }
    std::cout << (json ? checkJson(report) : checkText(report));
    // Faults go to the error stream, apart from the report, so that the JSON on standard output
    // stays whole.
    for (const std::string& f : report.faults)
        std::cerr << "zelvane-sim check: fault: " << f << "\n";
    return report.status();
}

}  // namespace zsim
