// zelvane-sim: runs a plug-in in the simulated host and drives it from a
// script, the way the simulator would, in simulated time; and the aircraft
// author's subcommands built on that: check, live and plot.
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "Check.h"
#include "Live.h"
#include "Plot.h"
#include "Program.h"

namespace {

const char* const kUsage =
    "usage: zelvane-sim [--root DIR] [--fps N] [--no-dataref-editor] [--no-dataref-tool]\n"
    "                   [--plugin PATH] [--setup FILE] [SCRIPT]\n"
    "       zelvane-sim check FILE [--json] [--plugin PATH]\n"
    "       zelvane-sim live [FILE] [--fps N] [--plugin PATH]\n"
    "       zelvane-sim plot [SCRIPT] --svg FILE [options as above]\n"
    "Loads the plug-in (default: lin.xpl beside this program), starts it and runs SCRIPT,\n"
    "one command a line: run SECONDS, show, read NAME, press KEY [MODIFIERS], bindings,\n"
    "command NAME, hold NAME SECONDS, commands, log, message NUMBER [SENDER],\n"
    "load STAND-IN, received STAND-IN, stop, start.\n"
    "--setup FILE installs FILE as the plug-in's Zelvane.ini first. Without SCRIPT it runs\n"
    "a short demo with the sample Zelvane.ini.\n"
    "check reports what the plug-in makes of a setup file, live drives the parts from\n"
    "the keyboard in real time, plot draws every part's position over a session.\n";

int runForm(int argc, char** argv)
{
    zsim::SessionOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        if (zsim::readHostOption(argc, argv, i, options, error)) {
            if (!error.empty()) {
                std::cerr << "zelvane-sim: " << error << "\n" << kUsage;
                return zsim::kSessionUsage;
            }
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return zsim::kSessionOk;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "zelvane-sim: unknown option \"" << a << "\"\n" << kUsage;
            return zsim::kSessionUsage;
        } else if (options.scriptPath.empty()) {
            options.scriptPath = a;
        } else {
            std::cerr << "zelvane-sim: one script at a time\n" << kUsage;
            return zsim::kSessionUsage;
        }
    }
    return zsim::runSession(options, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The same transcript on every platform: "\n" stays "\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // A script named like a subcommand is still reachable as ./check.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "check")
        return zsim::checkMain(argc - 1, argv + 1);
    if (first == "live")
        return zsim::liveMain(argc - 1, argv + 1);
    if (first == "plot")
        return zsim::plotMain(argc - 1, argv + 1);
    return runForm(argc, argv);
}
