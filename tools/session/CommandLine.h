// The words after zelvane-sim and its subcommands: the options every
// host-running subcommand takes, read into one SessionOptions, the
// subcommand's own, the one operand, --help, and the one line a usage error
// gets.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "sim/Host.h"

namespace zsim {

struct SessionOptions {
    HostOptions host;
    std::string plugin;      // empty: defaultPluginPath()
    std::string scriptPath;  // empty: the demo, with the sample setup file
    std::string setupPath;   // installed as the root's Zelvane.ini when given
};

// A command's own option at argv[i], moving i past its value: true when it
// is one, with `error` set when its value is wrong.
using OwnOption = std::function<bool(int argc, char** argv, int& i, std::string& error)>;

// What a (sub)command's words are read against.
struct CommandWords {
    std::string tool;       // "zelvane-sim plot", before every complaint
    const char* help = "";  // what --help prints
    const char* what = "";  // its one operand, as complaints name it: "script"
    // Whether it takes the options every host-running subcommand takes
    // (--root, --fps, --exact-frames, --frame-seed, --sdk, --setup, --locale,
    // --no-dataref-editor, --no-dataref-tool); --plugin it takes either way.
    bool hostOptions = true;
    OwnOption own;  // its own options, if it has any
};

// What the words said.
struct ReadWords {
    // The status the command ends with when its words end it before it
    // runs: kExitOk after --help, kExitUsage after a complaint.
    std::optional<int> ended;
    std::string operand;  // "" when none was given
    // With the plug-in named: the one given with --plugin, else
    // defaultPluginPath().
    SessionOptions options;
};

// The words after a (sub)command: --plugin, the host options when the
// command takes them, --help (which prints its help to `out`), its own
// options, and at most one operand. A complaint is one line on `err`, after
// the tool's name, that points to the tool's --help.
ReadWords readArguments(int argc, char** argv, const CommandWords& command, std::ostream& out,
                        std::ostream& err);

// The one line a usage error gets: "zelvane-sim check: no setup file given
// (zelvane-sim check --help shows the usage)".
void usageError(std::ostream& err, const std::string& tool, const std::string& what);

}  // namespace zsim
