// One scripted session of the plug-in, from load to unload, and the demo
// session the tool runs without a script.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/Host.h"
#include "tools/session/CommandLine.h"
#include "tools/session/ExitStatus.h"

namespace zsim {

// The session the tool runs without a script, with the sample setup file.
extern const char* const kDemoScript;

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

// False, with one line on `err`, when the host's Log.txt could not be
// written in full.
bool logWritten(Host& host, const std::string& tool, std::ostream& err);

// Loads the plug-in, starts it, runs the script, stops and unloads it, and
// reports on `err` what went wrong; returns an ExitStatus. `started` is
// called once the plug-in has started, before the script's first line.
int runSession(const SessionOptions& options, std::ostream& out, std::ostream& err,
               const std::function<void(Host&, XPLMPluginID)>& started = {});

// Starts the plug-in in a host of its own running at `fps` frames a second
// (its frames' lengths from `frameSeed`),
// with `setup` as its setup file (none when nullopt), runs one frame, so
// that every stepping timer due in it has been called once, and hands host
// and plug-in to `look` before stopping and unloading it. What it left
// registered is added to `faults`. Returns kExitOk, or kExitCannotLoad with
// the loader's reason in `error`, or kExitCannotWrite when the host's root
// or the setup file cannot be made.
ExitStatus runStarted(const std::string& plugin, const std::optional<std::string>& setup,
                      const std::function<void(Host&, XPLMPluginID)>& look, std::vector<std::string>& faults,
                      std::string& error, int fps = HostOptions{}.fps,
                      std::uint64_t frameSeed = HostOptions{}.frameSeed);

// The setup files of a session as a simulator would have them: its own,
// and one in a plug-in folder elsewhere in its root (as in an aircraft's
// plugins folder), which the plug-in is then loaded from.
struct SessionFiles {
    // A root of the tools' own to run in as it stands, its files laid out
    // already (a SharedRoot's); empty: a fresh temporary root.
    std::string root;
    std::optional<std::string> setup;  // Resources/plugins/Zelvane/Zelvane.ini; none: no file there
    // Relative to the root, "/" between names; empty: the plug-in is loaded
    // where it lies, and `besidePlugin` is not laid out.
    std::string pluginFolder;
    std::optional<std::string> besidePlugin;  // the Zelvane.ini in that folder
};

// A temporary root of the tools' own that sessions with one setup file
// run in one after another, made once (as a host makes its own, and so
// removed on a signal too) and removed with this.
class SharedRoot {
public:
    SharedRoot() = default;
    SharedRoot(const SharedRoot&) = delete;
    SharedRoot& operator=(const SharedRoot&) = delete;
    ~SharedRoot();
    // Makes the root with `setup` as its setup file (none when nullopt):
    // kExitOk, or as runStarted, kExitCannotWrite or kExitNoFile with the
    // reason in `error`.
    ExitStatus make(const std::optional<std::string>& setup, std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// As runStarted above, with these files laid out.
ExitStatus runStarted(const std::string& plugin, const SessionFiles& files,
                      const std::function<void(Host&, XPLMPluginID)>& look, std::vector<std::string>& faults,
                      std::string& error, int fps = HostOptions{}.fps,
                      std::uint64_t frameSeed = HostOptions{}.frameSeed);

}  // namespace zsim
