/*
 * Runs the plug-in in a host from load to unload, driven either by a script (runSession) or by a
 * caller's function (runStarted). runSession checks the whole script first, gets a host with the
 * plug-in loaded from loadPlugin, and turns what went wrong into one exit status. runStarted lays
 * out the setup files it is handed and runs one frame before the caller looks. Both get their host
 * from openHost, and both read the host's faults only after unloading. A SharedRoot lends its
 * folder to several runStarted calls, so it must outlive them.
 */
#include "tools/session/Session.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "items/ZLV_Parts.def"
#include "tools/session/PluginLoad.h"
#include "tools/session/SetupFiles.h"
#include "tools/script/Script.h"

namespace zsim {

namespace fs = std::filesystem;

// One text of adjacent literals, read by the same Script as a script file, so each command must
// end in its own newline. The macros from ZLV_Parts.def keep the command and dataref names in step
// with that file.
const char* const kDemoScript =
    "log\n"
    "bindings\n"
    "show\n"
    "press F5\n"
    "press F9 SHIFT\n"
    "run 1.5\n"
    "show\n"
    "command " ZLV_DATAREF_PREFIX "cargo_bay_door_" ZLV_COMMAND_OPEN
    "\n"
    "press F7 for 2\n"
    "run 2\n"
    "show\n"
    "press F5\n"
    "run 1\n"
    "read " ZLV_DATAREF_PREFIX "tailstairs" ZLV_DATAREF_SUFFIX
    "\n"
    "press F5\n"
    "run 1\n"
    "read " ZLV_DATAREF_PREFIX "tailstairs" ZLV_DATAREF_SUFFIX
    "\n"
    "press F5\n"
    "run 5\n"
    "show\n";

bool refreshSetup(Host& host, const SessionOptions& options, std::string& error)
{
    if (!options.setupPath.empty()) {
        std::string text;
        // The && stops at a failed read, so a setup file that cannot be read leaves the installed
        // one as it was.
        return readSetupFile(options.setupPath, text, error) && installSetupText(host.root(), text, error);
    }
    if (!options.host.root.empty())
        return mirrorRootSetup(options.host.root, host, error);
    return true;
}

// The plug-in holds its setup file's path in 512 bytes, its NUL among
// them (ZLV_SETUP_PATH_SIZE), and reads no file whose path is longer.
constexpr std::size_t kPluginPathSize = 512;

// Whether the plug-in can find its setup file in the temporary root; if
// not, why, in `error`: that would be blamed on the user's file.
bool fitsThePlugin(const fs::path& root, std::string& error)
{
    // Strictly less, to leave a byte for the NUL: a path of 511 bytes fits and one of 512 does
    // not.
    if (setupFilePath(root.u8string()).size() < kPluginPathSize)
        return true;
    error = "TMPDIR is too long for the plug-in: in the temporary root " + root.u8string() +
            " its setup file's path would be longer than the " + std::to_string(kPluginPathSize - 1) +
            " bytes it holds; set TMPDIR to a shorter folder";
    return false;
}

// A host with a root of the tools' own, in the temporary folder. Null, with
// the reason and the status, when it cannot be made (kExitCannotWrite), or
// when its root is too long for the plug-in to find its setup file in
// (kExitNoFile): that would be blamed on the user's file.
std::unique_ptr<Host> openHost(const HostOptions& options, std::string& error, int& status)
{
    std::unique_ptr<Host> host;
    try {
        host = std::make_unique<Host>(options);
    } catch (const fs::filesystem_error& e) {
        error = "cannot make the root folder " + e.path1().u8string() + ": " + e.code().message();
        status = kExitCannotWrite;
        return nullptr;
    }
    // Only a root the host chose for itself is measured here; SharedRoot::make measures its own
    // before a session is given it.
    if (options.root.empty() && !fitsThePlugin(host->rootPath(), error)) {
        status = kExitNoFile;
        return nullptr;
    }
    return host;
}

// An empty path_ means that make() never got a root, so there is nothing to remove. The error_code
// form keeps a failed removal from throwing out of a destructor.
SharedRoot::~SharedRoot()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(fs::u8path(path_), ec);
}

// Meant to be called once for each object, since path_ remembers a single root and the destructor
// removes only that one.
ExitStatus SharedRoot::make(const std::optional<std::string>& setup, std::string& error)
{
    fs::path root;
    try {
        root = makeTemporaryRoot();
    } catch (const fs::filesystem_error& e) {
        error = "cannot make the root folder " + e.path1().u8string() + ": " + e.code().message();
        return kExitCannotWrite;
    }
    std::error_code ec;
    // An absolute path still names the same folder if the working directory changes before the
    // destructor runs. If it cannot be had, the path stays as it was made.
    const fs::path absolute = fs::absolute(root, ec);
    if (!ec)
        root = absolute;
    root.make_preferred();
    // Set before the checks that can still fail, so that the destructor removes the folder after
    // those returns too.
    path_ = root.u8string();
    if (!fitsThePlugin(root, error))
        return kExitNoFile;
    if (setup && !installSetupText(path_, *setup, error))
        return kExitCannotWrite;
    return kExitOk;
}

std::optional<LoadedPlugin> loadPlugin(const SessionOptions& options, bool sample, const std::string& tool,
                                       std::ostream& err, int& status)
{
    std::string setup, error;
    // The setup file, the given root and the plug-in file are checked before a host is made, so
    // these failures leave no temporary root to clean up. `status` is written on failure only, and
    // the caller's value stands on success.
    if (!options.setupPath.empty() && !readSetupFile(options.setupPath, setup, error)) {
        err << tool << ": " << error << "\n";
        status = kExitNoFile;
        return std::nullopt;
    }
    if (!options.host.root.empty() && !rootReadable(options.host.root, error)) {
        err << tool << ": " << error << "\n";
        status = kExitNoFile;
        return std::nullopt;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    if (!toolPluginLoadable(plugin, error)) {
        err << tool << ": cannot load plug-in " << plugin << ": " << error << "\n";
        status = kExitCannotLoad;
        return std::nullopt;
    }
    // A root given is the pilot's simulator, only ever read: the session's
    // own files (its setup file, its log) live in a root of the tools' own,
    // which holds what the plug-in would read from the given one.
    HostOptions own = options.host;
    // With the root cleared, the host makes a temporary one. options.host.root keeps the given
    // path, which the mirroring below still reads from.
    own.root.clear();
    own.recordCalls = false;
    LoadedPlugin loaded;
    loaded.host = openHost(own, error, status);
    if (!loaded.host) {
        err << tool << ": " << error << "\n";
        return std::nullopt;
    }
    Host& host = *loaded.host;
    bool installed = true;
    if (!options.setupPath.empty())
        installed = installSetupText(host.root(), setup, error);
    else if (!options.host.root.empty())
        installed = mirrorRootSetup(options.host.root, host, error);
    // The sample is the last choice: it goes in only when no --setup was given and the steps above
    // left no setup file in the root, so it replaces neither.
    if (installed && sample && options.setupPath.empty() && !setupFileInstalled(host.root()))
        installed = installSampleSetup(host.root(), error);
    if (!installed) {
        err << tool << ": " << error << "\n";
        status = kExitCannotWrite;
        return std::nullopt;
    }
    loaded.id = loadToolPlugin(host, plugin, error);
    if (loaded.id == XPLM_NO_PLUGIN_ID) {
        err << tool << ": cannot load plug-in " << plugin << ": " << error << "\n";
        status = kExitCannotLoad;
        return std::nullopt;
    }
    return loaded;
}

int runSession(const SessionOptions& options, std::ostream& out, std::ostream& err,
               const std::function<void(Host&, XPLMPluginID)>& started)
{
    std::string scriptText = kDemoScript;
    std::string scriptName = "demo";
    std::string error;
    if (!options.scriptPath.empty()) {
        // A script is read as the setup file is: a regular file, bounded.
        if (!readRegularFile(options.scriptPath, "script", kScriptLimit, scriptText, error)) {
            err << "zelvane-sim: " << error << "\n";
            return kExitNoFile;
        }
        // A script of exactly kScriptLimit bytes still passes.
        if (scriptText.size() > static_cast<std::size_t>(kScriptLimit)) {
            err << "zelvane-sim: script " << options.scriptPath << " is longer than " << kScriptLimit / 1024
                << " KiB, far past any session\n";
            return kExitNoFile;
        }
        scriptName = options.scriptPath;
        std::size_t from = 0;
        // Finds an overlong line before the plug-in is loaded, so such a script does not run in
        // part. For "log\nshow\n" the lines are 0 to 3 and 4 to 8, then `from` is 9, the size, and
        // the loop ends: a final newline starts no further line.
        for (int number = 1; from < scriptText.size(); ++number) {
            std::size_t end = scriptText.find('\n', from);
            if (end == std::string::npos)
                end = scriptText.size();
            if (end - from > kScriptLineLimit) {
                err << scriptName << ":" << number << ": a line longer than " << kScriptLineLimit
                    << " characters\n";
                return kExitBadScriptLine;
            }
            from = end + 1;
        }
    }
    std::istringstream script(scriptText);

    // The demo brings the sample setup file, unless the root has one already.
    int status = kExitOk;
    std::optional<LoadedPlugin> loaded =
        loadPlugin(options, options.scriptPath.empty(), "zelvane-sim", err, status);
    if (!loaded)
        return status;
    Host& host = *loaded->host;
    const XPLMPluginID id = loaded->id;
    Script session(host, id, out);
    session.started(host.start(id));
    if (started)
        started(host, id);
    if (!session.run(script, scriptName, error)) {
        err << error << "\n";
        status = session.pluginLost() ? kExitCannotLoad : kExitBadScriptLine;
    }
    // Asked of the session again instead of reusing `id`, so that the stop and unload below act on
    // the plug-in the session holds now.
    const XPLMPluginID last = session.plugin();
    if (host.plugins().find(last)->started) {
        host.stop(last);
        session.stopped();
    }
    // Must come before the faults are read, so that those recorded while stopping and unloading
    // are reported too.
    host.unload(last);
    for (const std::string& f : host.faults())
        err << "zelvane-sim: fault: " << f << "\n";
    // The first failure keeps its status: after a bad script line the faults are still printed,
    // but the result stays kExitBadScriptLine.
    if (status == kExitOk && !host.faults().empty())
        status = kExitFault;
    // logWritten stands first in the condition so that its line is printed even when an earlier
    // failure has already set the status.
    if (!logWritten(host, "zelvane-sim", err) && status == kExitOk)
        status = kExitCannotWrite;
    return status;
}

bool logWritten(Host& host, const std::string& tool, std::ostream& err)
{
    if (!host.log().fileFailed())
        return true;
    err << tool << ": cannot write the log, " << (host.rootPath() / "Log.txt").u8string() << "\n";
    return false;
}

ExitStatus runStarted(const std::string& plugin, const std::optional<std::string>& setup,
                      const std::function<void(Host&, XPLMPluginID)>& look, std::vector<std::string>& faults,
                      std::string& error, int fps, std::uint64_t frameSeed)
{
    // The root and plug-in folder stay empty, which means a fresh temporary root and a plug-in
    // loaded from where it lies.
    SessionFiles files;
    files.setup = setup;
    return runStarted(plugin, files, look, faults, error, fps, frameSeed);
}

ExitStatus runStarted(const std::string& plugin, const SessionFiles& files,
                      const std::function<void(Host&, XPLMPluginID)>& look, std::vector<std::string>& faults,
                      std::string& error, int fps, std::uint64_t frameSeed)
{
    HostOptions options;
    options.root = files.root;
    options.fps = fps;
    options.frameSeed = frameSeed;
    options.dataRefEditor = options.dataRefTool = false;
    options.recordCalls = false;
    int status = kExitOk;
    std::unique_ptr<Host> made = openHost(options, error, status);
    if (!made)
        return static_cast<ExitStatus>(status);
    Host& host = *made;
    if (files.setup && !installSetupText(host.root(), *files.setup, error))
        return kExitCannotWrite;
    // With a pluginFolder of "a/b" the second setup file goes into a/b under the root and the
    // plug-in into a/b/64 under its own file name. With an empty one `folder` is not used.
    const fs::path folder = host.rootPath() / fs::u8path(files.pluginFolder);
    if (!files.pluginFolder.empty() && files.besidePlugin &&
        !writeRootFile((folder / ZLV_SETUP_FILE_NAME).u8string(), *files.besidePlugin, error))
        return kExitCannotWrite;
    if (!toolPluginLoadable(plugin, error))
        return kExitCannotLoad;
    XPLMPluginID id =
        files.pluginFolder.empty()
            ? loadToolPlugin(host, plugin, error)
            : loadToolPluginAt(host, plugin, (folder / "64" / fs::u8path(plugin).filename()).u8string(),
                               error);
    if (id == XPLM_NO_PLUGIN_ID)
        return kExitCannotLoad;
    host.start(id);
    // The stepping timers are first called a hundredth of a second after
    // start, within the first frame.
    host.runFrames(1);
    look(host, id);
    host.unload(id);
    // Appended, so one vector can gather the faults of several sessions. They do not change the
    // status, so a caller must look at `faults` even after kExitOk. They are added before the log
    // check and so reach the caller when that fails.
    faults.insert(faults.end(), host.faults().begin(), host.faults().end());
    if (host.log().fileFailed()) {
        error = "cannot write the log, " + (host.rootPath() / "Log.txt").u8string();
        return kExitCannotWrite;
    }
    return kExitOk;
}

}  // namespace zsim
