// zelvane-sim check --aircraft: what an aircraft's own files make of the
// plug-in. Its OBJ8 objects and .acf are read for every name under the
// plug-in's prefix (AircraftScan.cpp), those names are judged against what
// the plug-in publishes and makes, part by part (AircraftRules.cpp), and
// the findings written out beside the setup file's report
// (AircraftReport.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/session/ExitStatus.h"
#include "tools/script/Report.h"

namespace zsim {

// How a line of the aircraft uses a name.
enum class NameUse {
    Animation,       // ANIM_rotate, ANIM_trans and their keyframe blocks
    Shown,           // ANIM_show, ANIM_hide: a range of values
    CommandFired,    // ATTR_manip_command and its kin
    DatarefWritten,  // ATTR_manip_toggle, _push, _drag_axis and their kin
    AcfText,         // named somewhere in the .acf
};

struct NameReference {
    std::string file;  // relative to the aircraft's folder, with "/"
    long line = 0;
    std::string name;  // as written, an index "[n]" included
    NameUse use = NameUse::AcfText;
    std::string form;            // the line's first word: "ANIM_rotate", "ATTR_manip_toggle"
    std::vector<double> values;  // keyed values; a show or hide range's two ends
    std::optional<double> loop;  // ANIM_keyframe_loop's value in a keyframe block
    long alike = 0;              // later lines of the file just like this one, not kept
};

struct UnreadFile {
    std::string file;  // relative to the aircraft's folder
    std::string why;
    bool unreadable = false;  // could not be opened or read, rather than no OBJ8 text
};

struct AircraftScan {
    std::string folder;                          // as given
    std::vector<std::string> acfFiles, objects;  // read, relative
    std::vector<NameReference> references;       // in file order, files in name order
    std::vector<UnreadFile> unread;
    std::uintmax_t bytes = 0;  // read from the objects and the .acf
    // The Zelvane.ini beside a plug-in in the aircraft's plugins folder.
    std::optional<std::string> setupFile;  // full path, with "/"
};

// Every .obj below `folder` and every .acf in it, streamed line by line,
// each opened as the tools open files (a regular file, never waited on).
// Names under `prefix` are collected. `progress`, when given, gets a line
// that is rewritten in place, once the reading has taken a second.
AircraftScan scanAircraft(const std::string& folder, const std::string& prefix, std::ostream* progress);

// What the plug-in publishes and makes, as the host sees it once started.
struct PluginNames {
    std::string prefix;                              // "tamrock/doors/"
    std::vector<std::string> datarefs;               // one a part, in part order
    std::vector<std::vector<std::string>> commands;  // a part's own, in the order made
    std::vector<std::string> otherCommands;          // the plug-in's others (the reload)
};

// Asks the plug-in, started without a setup file. As runStarted: kExitOk,
// or why not with the reason in `error`.
ExitStatus pluginNames(const std::string& plugin, PluginNames& names, std::string& error);

struct AircraftFinding {
    bool error = false;      // else a warning
    std::string kind;        // "unknown-name", "keyed-as-ratio", ...
    std::string file;        // relative to the aircraft's folder; empty: the aircraft as a whole
    long line = 0;           // 0: the file as a whole
    std::string part;        // the part it is about, when one
    std::string name;        // the name it is about, when one
    std::string suggestion;  // the name meant, when one is near
    std::string message;
};

struct AircraftPart {
    std::string name, dataref;
    std::vector<std::string> animatedBy;  // the files that read its dataref
    std::vector<std::string> handles;     // the commands of its that handles fire
    std::optional<std::string> interval;  // its step, when it moves
    std::optional<std::string> hotkey;    // its binding, when bound
};

// Which setup file the plug-in in that aircraft reads.
enum class SetupChoice { Given, Global, Aircraft, None };

struct AircraftReport {
    AircraftScan scan;
    SetupChoice setup = SetupChoice::None;
    std::string setupFile;  // the file checked, as shown
    std::vector<AircraftPart> parts;
    std::vector<AircraftFinding> findings;  // errors and warnings, in file and line order

    std::size_t errors() const;
    std::size_t warnings() const;
    // kExitOk, kExitWarnings, or kExitNoFile for errors.
    ExitStatus status() const;
};

// The findings: the names the aircraft uses against the plug-in's, and each
// part's animation, handles and settings. `parts` is what the host saw of
// the parts with the setup file the plug-in reads; `globalFile` the
// simulator's own, when there is one and the aircraft's is then ignored.
AircraftReport judgeAircraft(AircraftScan scan, const PluginNames& names, const std::vector<PartView>& parts,
                             SetupChoice setup, const std::string& setupFile,
                             const std::optional<std::string>& ignoredAircraftFile);

// The report's aircraft section, in the check report's own style.
std::string aircraftText(const AircraftReport& report);
// Its JSON object, indented for the check's JSON at `indent` blanks.
std::string aircraftJson(const AircraftReport& report);

}  // namespace zsim
