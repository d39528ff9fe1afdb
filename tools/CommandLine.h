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

// Reads the options every host-running subcommand takes (--plugin, --root,
// --fps, --setup, --locale, --no-dataref-editor, --no-dataref-tool) at argv[i], moving i past
// the value. Returns false when argv[i] is none of them; sets `error` when
// it is one but its value is wrong.
bool readHostOption(int argc, char** argv, int& i, SessionOptions& options, std::string& error);

enum class ArgumentsRead { Go, Help, Bad };

// A command's own option at argv[i], moving i past its value: true when it
// is one, with `error` set when its value is wrong.
using OwnOption = std::function<bool(int argc, char** argv, int& i, std::string& error)>;

// The words after a (sub)command: the host options when `hostOptions` is
// given, --help (which prints `help` to `out`), the command's own options
// through `own`, and at most one operand, named `what` in complaints. A
// complaint is one line on `err`, after `tool` ("zelvane-sim plot"), that
// points to the tool's --help.
ArgumentsRead readArguments(int argc, char** argv, const std::string& tool, const char* help,
                            const char* what, std::string& operand, SessionOptions* hostOptions,
                            const OwnOption& own, std::ostream& out, std::ostream& err);

// The status a (sub)command ends with when its words end it before it runs:
// kExitOk after --help, kExitUsage after a complaint; none when it goes on.
std::optional<int> endedByArguments(ArgumentsRead read);

// The one line a usage error gets: "zelvane-sim check: no setup file given
// (zelvane-sim check --help shows the usage)".
void usageError(std::ostream& err, const std::string& tool, const std::string& what);

}  // namespace zsim
