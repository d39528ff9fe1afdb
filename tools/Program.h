// What zelvane-sim's subcommands share: where the plug-in is, how a setup
// file is put where the plug-in looks, the demo session, and the run of one
// scripted session from load to unload.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/Host.h"
#include "tools/ExitStatus.h"

namespace zsim {

// The plug-in beside this program, where the tools' install puts it
// (lib/zelvane/64 beside bin/), or in a plug-in folder laid out beside it;
// the first of those that exists.
std::string defaultPluginPath();

// Writes `text` as Zelvane.ini where the plug-in under `root` reads it.
// Returns false, with the reason in `error`, when it cannot.
bool installSetupText(const std::string& root, const std::string& text, std::string& error);
bool setupFileInstalled(const std::string& root);
// The sample Zelvane.ini built into the program.
bool installSampleSetup(const std::string& root, std::string& error);
// A file's bytes, read as start-up reads the setup file: only from a
// regular file (opened without waiting, asked of the opened file), and no
// more than one byte past `limit`. False, with the reason in `error` (which
// names the file as `what`, "script"), when it is no regular file or a read
// fails.
bool readRegularFile(const std::string& path, const std::string& what, long limit, std::string& text,
                     std::string& error);
// A setup file's bytes, as the plug-in will read them: only from a regular
// file, and no more than one byte past the most the plug-in reads.
bool readSetupFile(const std::string& path, std::string& text, std::string& error);
// A script's bounds: far past any session, short of what would take the
// machine's memory.
const long kScriptLimit = 1024L * 1024L;
const std::size_t kScriptLineLimit = 4096;
// Whether the file at `path` may be handed to the loader: a regular file,
// or nothing there (the loader then says so). A FIFO, a device or a folder
// is refused, with the reason in `error`, rather than waited on.
bool pluginFileLoadable(const std::string& path, std::string& error);
// Whether `root` is a folder to read a simulator's files from.
bool rootReadable(const std::string& root, std::string& error);
// Puts into the host's own root what the plug-in would read from the root
// `given`: its setup file, copied under the setup file's rules, or none
// where the plug-in would find none. Writes nothing in `given`.
bool mirrorRootSetup(const std::string& given, Host& host, std::string& error);
// Writes `text` into the file at `path`, a regular file or a new one,
// never waiting on it; false, with the reason in `error`, when any of the
// write fails.
bool writeOutputFile(const std::string& path, const std::string& text, std::string& error);
// False, with one line on `err`, when the host's Log.txt could not be
// written in full.
bool logWritten(Host& host, const std::string& tool, std::ostream& err);
// Where the plug-in under `root` reads its setup file.
std::string setupFilePath(const std::string& root);

// The session the tool runs without a script, with the sample setup file.
extern const char* const kDemoScript;

struct SessionOptions {
    HostOptions host;
    std::string plugin;      // empty: defaultPluginPath()
    std::string scriptPath;  // empty: the demo, with the sample setup file
    std::string setupPath;   // installed as the root's Zelvane.ini when given
};

// Puts the session's setup file in place again, as it stands now: the file
// given with --setup, else the given root's, else leaves the one in place.
bool refreshSetup(Host& host, const SessionOptions& options, std::string& error);

// A host with these options; none, with the reason in `error`, when its
// root folder cannot be made. The options are read already: a locale the
// system lacks was refused with them (the host itself throws on one).
std::unique_ptr<Host> openHost(const HostOptions& options, std::string& error);

// A plug-in loaded, not yet started, in a host of its own.
struct LoadedPlugin {
    std::unique_ptr<Host> host;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

// Makes a host with options.host in a root of its own, puts the setup file
// in place (the file at options.setupPath when given, read as start-up
// reads it; else the given root's own, when options.host.root names one;
// else, or when that root has none, the sample when `sample`) and loads
// options.plugin (or the default) in it. A root given is only read.
// None when any of that fails, with one line on `err`, "TOOL: ...", and the
// ExitStatus in `status`.
std::optional<LoadedPlugin> loadPlugin(const SessionOptions& options, bool sample, const std::string& tool,
                                       std::ostream& err, int& status);

// Loads the plug-in, starts it, runs the script, stops and unloads it, and
// reports on `err` what went wrong; returns an ExitStatus. `started` is
// called once the plug-in has started, before the script's first line.
int runSession(const SessionOptions& options, std::ostream& out, std::ostream& err,
               const std::function<void(Host&, XPLMPluginID)>& started = {});

// Starts the plug-in in a host of its own running at `fps` frames a second,
// with `setup` as its setup file (none when nullopt), runs one frame, so
// that every stepping timer due in it has been called once, and hands host
// and plug-in to `look` before stopping and unloading it. What it left
// registered is added to `faults`. Returns kExitOk, or kExitCannotLoad with
// the loader's reason in `error`, or kExitCannotWrite when the host's root
// or the setup file cannot be made.
ExitStatus runStarted(const std::string& plugin, const std::optional<std::string>& setup,
                      const std::function<void(Host&, XPLMPluginID)>& look,
                      std::vector<std::string>& faults, std::string& error, int fps = HostOptions{}.fps);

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
