#include "tools/Program.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/SampleSetup.h"
#include "tools/Script.h"
#include "setup/ZLV_SetupSource.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zsim {

namespace fs = std::filesystem;

const char* const kDemoScript =
    "log\n"
    "bindings\n"
    "show\n"
    "press F5\n"
    "press F9 SHIFT\n"
    "run 1.5\n"
    "show\n"
    "command tamrock/doors/cargo_bay_door_open\n"
    "run 4\n"
    "show\n"
    "press F5\n"
    "run 1\n"
    "read tamrock/doors/tailstairs_transit\n"
    "press F5\n"
    "run 1\n"
    "read tamrock/doors/tailstairs_transit\n"
    "press F5\n"
    "run 5\n"
    "show\n";

namespace {

fs::path programDir()
{
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
#endif
}

// Paths reach the tools as UTF-8 text (see main.cpp), on Windows too.
fs::path setupFile(const std::string& root)
{
    return fs::u8path(root) / "Resources" / "plugins" / "Zelvane" / "Zelvane.ini";
}

}  // namespace

std::string defaultPluginPath()
{
#if defined(_WIN32)
    const char* file = "win.xpl";
#else
    const char* file = "lin.xpl";
#endif
    // Beside the program in a build; lib/zelvane/64 beside its bin/ once
    // installed; a plug-in folder laid out beside either.
    const fs::path dir = programDir();
    std::error_code ec;
    for (const fs::path& candidate :
         {dir / file, dir.parent_path() / "lib" / "zelvane" / "64" / file,
          dir / "Zelvane" / "64" / file, dir.parent_path() / "Zelvane" / "64" / file})
        if (fs::exists(candidate, ec))
            return candidate.u8string();
    return (dir / file).u8string();
}

std::string setupFilePath(const std::string& root)
{
    return setupFile(root).u8string();
}

bool setupFileInstalled(const std::string& root)
{
    std::error_code ec;
    return fs::exists(setupFile(root), ec);
}

bool installSetupText(const std::string& root, const std::string& text, std::string& error)
{
    const fs::path file = setupFile(root);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + file.u8string();
        return false;
    }
    return true;
}

bool installSampleSetup(const std::string& root, std::string& error)
{
    return installSetupText(root, kSampleSetupFile, error);
}

bool readSetupFile(const std::string& path, std::string& text, std::string& error)
{
    // Opened and read as start-up opens and reads it: a FIFO or a device
    // would hold the copy as it would hold the plug-in.
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path.c_str());
    if (file == ZLV_NoFile) {
        std::error_code ec;
        const fs::file_status status = fs::status(fs::u8path(path), ec);
        if (!fs::exists(status))
            error = "no setup file " + path;
        else if (fs::is_directory(status))
            error = path + " is a folder, not a setup file";
        else if (!fs::is_regular_file(status))
            error = path + " is not a regular file (a FIFO or a device, say); the plug-in takes it for no file";
        else
            error = "cannot open setup file " + path;
        return false;
    }
    struct Closer {
        ZLV_FileHandle file;
        ~Closer() { ZLV_CloseFile(file); }
    } closer{file};
    // One byte past the plug-in's limit keeps a longer file longer than it
    // in the copy, so the plug-in says so as it would of the file itself.
    text.clear();
    char chunk[65536];
    bool failed = false;
    while (text.size() <= static_cast<std::size_t>(ZLV_SetupFileLimit)) {
        const std::size_t room = static_cast<std::size_t>(ZLV_SetupFileLimit) + 1 - text.size();
        const int got = ZLV_ReadFile(file, chunk, static_cast<int>(std::min(room, sizeof chunk)));
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (failed) {
        error = "cannot read setup file " + path;
        return false;
    }
    return true;
}

std::unique_ptr<Host> openHost(const HostOptions& options, std::string& error)
{
    try {
        return std::make_unique<Host>(options);
    } catch (const fs::filesystem_error& e) {
        error = "cannot make the root folder " + e.path1().u8string() + ": " + e.code().message();
        return nullptr;
    }
}

std::optional<LoadedPlugin> loadPlugin(const SessionOptions& options, bool sample, const std::string& tool,
                                       std::ostream& err, int& status)
{
    std::string setup, error;
    if (!options.setupPath.empty() && !readSetupFile(options.setupPath, setup, error)) {
        err << tool << ": " << error << "\n";
        status = kExitNoFile;
        return std::nullopt;
    }
    LoadedPlugin loaded;
    loaded.host = openHost(options.host, error);
    if (!loaded.host) {
        err << tool << ": " << error << "\n";
        status = kExitCannotWrite;
        return std::nullopt;
    }
    Host& host = *loaded.host;
    const bool installed = !options.setupPath.empty() ? installSetupText(host.root(), setup, error)
                           : sample                   ? installSampleSetup(host.root(), error)
                                                      : true;
    if (!installed) {
        err << tool << ": " << error << "\n";
        status = kExitCannotWrite;
        return std::nullopt;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    loaded.id = host.load(plugin, error);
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
    std::ifstream scriptFile;
    std::istringstream demo(kDemoScript);
    std::istream* script = &demo;
    std::string scriptName = "demo";
    if (!options.scriptPath.empty()) {
        std::error_code ec;
        const fs::path scriptPath = fs::u8path(options.scriptPath);
        if (!fs::is_directory(scriptPath, ec))
            scriptFile.open(scriptPath);
        // A stream never opened is still good: a folder is caught here.
        if (!scriptFile.is_open() || !scriptFile) {
            err << "zelvane-sim: " << (fs::exists(scriptPath, ec) ? "cannot read script " : "no script ")
                << options.scriptPath << "\n";
            return kExitNoFile;
        }
        script = &scriptFile;
        scriptName = options.scriptPath;
    }

    // The demo brings the sample setup file, unless the root has one already.
    const bool sample = options.scriptPath.empty() &&
                        (options.host.root.empty() || !setupFileInstalled(options.host.root));
    int status = kExitOk;
    std::optional<LoadedPlugin> loaded = loadPlugin(options, sample, "zelvane-sim", err, status);
    if (!loaded)
        return status;
    Host& host = *loaded->host;
    const XPLMPluginID id = loaded->id;
    std::string error;
    Script session(host, id, out);
    session.started(host.start(id));
    if (started)
        started(host, id);
    if (!session.run(*script, scriptName, error)) {
        err << error << "\n";
        status = session.pluginLost() ? kExitCannotLoad : kExitBadScriptLine;
    }
    if (host.plugins().find(id)->started) {
        host.stop(id);
        session.stopped();
    }
    host.unload(id);
    for (const std::string& f : host.faults())
        err << "zelvane-sim: fault: " << f << "\n";
    if (status == kExitOk && !host.faults().empty())
        status = kExitFault;
    return status;
}

ExitStatus runStarted(const std::string& plugin, const std::optional<std::string>& setup,
                      const std::function<void(Host&, XPLMPluginID)>& look,
                      std::vector<std::string>& faults, std::string& error, int fps)
{
    HostOptions options;
    options.fps = fps;
    options.dataRefEditor = options.dataRefTool = false;
    std::unique_ptr<Host> made = openHost(options, error);
    if (!made)
        return kExitCannotWrite;
    Host& host = *made;
    if (setup && !installSetupText(host.root(), *setup, error))
        return kExitCannotWrite;
    XPLMPluginID id = host.load(plugin, error);
    if (id == XPLM_NO_PLUGIN_ID)
        return kExitCannotLoad;
    host.start(id);
    // The stepping timers are first called a hundredth of a second after
    // start, within the first frame.
    host.runFrames(1);
    look(host, id);
    host.unload(id);
    faults.insert(faults.end(), host.faults().begin(), host.faults().end());
    return kExitOk;
}

bool readHostOption(int argc, char** argv, int& i, SessionOptions& options, std::string& error)
{
    const std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
        if (i + 1 >= argc) {
            error = a + " needs " + what;
            return "";
        }
        return argv[++i];
    };
    if (a == "--root") {
        options.host.root = value("a folder");
    } else if (a == "--fps") {
        const std::string v = value("a number of frames a second");
        if (!error.empty())
            return true;
        char* end = nullptr;
        const long fps = std::strtol(v.c_str(), &end, 10);
        options.host.fps = end != v.c_str() && *end == '\0' && fps > 0 && fps <= 10000 ? int(fps) : 0;
        if (options.host.fps == 0)
            error = "--fps takes 1 to 10000, not \"" + v + "\"";
    } else if (a == "--locale") {
        options.host.locale = value("a locale name");
        if (error.empty() && !localeAvailable(options.host.locale))
            error = "no locale \"" + options.host.locale + "\" on this system";
    } else if (a == "--no-dataref-editor") {
        options.host.dataRefEditor = false;
    } else if (a == "--no-dataref-tool") {
        options.host.dataRefTool = false;
    } else if (a == "--plugin") {
        options.plugin = value("a plug-in file");
    } else if (a == "--setup") {
        options.setupPath = value("a setup file");
    } else {
        return false;
    }
    return true;
}

std::optional<int> endedByArguments(ArgumentsRead read)
{
    switch (read) {
    case ArgumentsRead::Help:
        return kExitOk;
    case ArgumentsRead::Bad:
        return kExitUsage;
    case ArgumentsRead::Go:
        break;
    }
    return std::nullopt;
}

void usageError(std::ostream& err, const std::string& tool, const std::string& what)
{
    err << tool << ": " << what << " (" << tool << " --help shows the usage)\n";
}

ArgumentsRead readArguments(int argc, char** argv, const std::string& tool, const char* help,
                            const char* what, std::string& operand, SessionOptions* hostOptions,
                            const OwnOption& own, std::ostream& out, std::ostream& err)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        const bool taken = (hostOptions != nullptr && readHostOption(argc, argv, i, *hostOptions, error)) ||
                           (own && own(argc, argv, i, error));
        if (taken) {
            if (!error.empty()) {
                usageError(err, tool, error);
                return ArgumentsRead::Bad;
            }
        } else if (a == "--help" || a == "-h") {
            out << help;
            return ArgumentsRead::Help;
        } else if (!a.empty() && a[0] == '-') {
            usageError(err, tool, "unknown option \"" + a + "\"");
            return ArgumentsRead::Bad;
        } else if (operand.empty()) {
            operand = a;
        } else {
            usageError(err, tool, std::string("one ") + what + " at a time, not \"" + operand +
                                      "\" and \"" + a + "\"");
            return ArgumentsRead::Bad;
        }
    }
    return ArgumentsRead::Go;
}

}  // namespace zsim
