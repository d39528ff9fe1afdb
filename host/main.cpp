// zelvane-sim: runs a plug-in in the simulated host and drives it from a
// script, the way the simulator would, in simulated time.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Host.h"
#include "SampleSetup.h"
#include "Script.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: zelvane-sim [--root DIR] [--fps N] [--no-dataref-editor] [--no-dataref-tool]\n"
    "                   [--plugin PATH] [SCRIPT]\n"
    "Loads the plug-in (default: lin.xpl beside this program), starts it and runs SCRIPT,\n"
    "one command a line: run SECONDS, show, read NAME, press KEY [MODIFIERS], bindings,\n"
    "command NAME, hold NAME SECONDS, commands, log, message NUMBER [SENDER],\n"
    "load STAND-IN, received STAND-IN, stop, start.\n"
    "Without SCRIPT it runs a short demo with the sample Zelvane.ini.\n";

// Runs with the sample Zelvane.ini installed in the root.
const char* const kDemo =
    "log\n"
    "bindings\n"
    "show\n"
    "press F5\n"
    "press F9 SHIFT\n"
    "command tamrock/doors/cargo_bay_door_open\n"
    "run 1.5\n"
    "show\n"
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

// Exit statuses, for scripts that drive the tool.
enum Exit { kOk = 0, kUsageOrScript = 1, kCannotLoad = 2, kFault = 3 };

fs::path programDir()
{
#if defined(_WIN32)
    char buffer[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
#endif
}

std::string defaultPlugin()
{
#if defined(_WIN32)
    const char* file = "win.xpl";
#else
    const char* file = "lin.xpl";
#endif
    const fs::path dir = programDir();
    for (const fs::path& candidate : {dir / file, dir / "Zelvane" / "64" / file,
                                      dir.parent_path() / "Zelvane" / "64" / file})
        if (fs::exists(candidate))
            return candidate.string();
    return (dir / file).string();
}

// Leaves a setup file that is already there alone.
void installSample(const std::string& root)
{
    const fs::path folder = fs::path(root) / "Resources" / "plugins" / "Zelvane";
    const fs::path file = folder / "Zelvane.ini";
    std::error_code ec;
    if (fs::exists(file, ec))
        return;
    fs::create_directories(folder, ec);
    std::ofstream(file, std::ios::binary) << zsim::kSampleSetupFile;
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The same transcript on every platform: "\n" stays "\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    zsim::HostOptions options;
    std::string plugin, scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "zelvane-sim: " << a << " needs " << what << "\n" << kUsage;
                std::exit(kUsageOrScript);
            }
            return argv[++i];
        };
        if (a == "--root") {
            options.root = value("a folder");
        } else if (a == "--fps") {
            const std::string v = value("a number of frames a second");
            options.fps = std::atoi(v.c_str());
            if (options.fps <= 0 || options.fps > 10000) {
                std::cerr << "zelvane-sim: --fps takes 1 to 10000, not \"" << v << "\"\n";
                return kUsageOrScript;
            }
        } else if (a == "--no-dataref-editor") {
            options.dataRefEditor = false;
        } else if (a == "--no-dataref-tool") {
            options.dataRefTool = false;
        } else if (a == "--plugin") {
            plugin = value("a plug-in file");
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kOk;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "zelvane-sim: unknown option \"" << a << "\"\n" << kUsage;
            return kUsageOrScript;
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            std::cerr << "zelvane-sim: one script at a time\n" << kUsage;
            return kUsageOrScript;
        }
    }
    if (plugin.empty())
        plugin = defaultPlugin();

    std::ifstream scriptFile;
    std::istringstream demo(kDemo);
    std::istream* script = &demo;
    std::string scriptName = "demo";
    if (!scriptPath.empty()) {
        scriptFile.open(scriptPath);
        if (!scriptFile) {
            std::cerr << "zelvane-sim: cannot open script " << scriptPath << "\n";
            return kUsageOrScript;
        }
        script = &scriptFile;
        scriptName = scriptPath;
    }

    int status = kOk;
    {
        zsim::Host host(options);
        if (scriptPath.empty())
            installSample(host.root());
        std::string error;
        XPLMPluginID id = host.load(plugin, error);
        if (id == XPLM_NO_PLUGIN_ID) {
            std::cerr << "zelvane-sim: cannot load plug-in " << plugin << ": " << error << "\n";
            return kCannotLoad;
        }
        zsim::Script session(host, id, std::cout);
        session.started(host.start(id));
        if (!session.run(*script, scriptName, error)) {
            std::cerr << error << "\n";
            status = kUsageOrScript;
        }
        if (host.plugins().find(id)->started) {
            host.stop(id);
            session.stopped();
        }
        host.unload(id);
        for (const std::string& f : host.faults())
            std::cerr << "zelvane-sim: fault: " << f << "\n";
        if (status == kOk && !host.faults().empty())
            status = kFault;
    }
    return status;
}
