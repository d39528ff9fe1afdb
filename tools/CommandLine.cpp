/*
 * Reads the words of a command line from left to right into options and one operand.
 * readArguments() offers each word to readHostOption() first and then to the command's own reader;
 * whichever takes it also moves the index past the value. A wrong value travels back through
 * `error`, and readArguments() stops at the first complaint and prints it.
 */
#include "tools/CommandLine.h"

#include <algorithm>
#include <cstdlib>

#include "tools/ExitStatus.h"

namespace zsim {

bool readHostOption(int argc, char** argv, int& i, SessionOptions& options, std::string& error)
{
    const std::string a = argv[i];
    // On a missing value this sets `error` and returns an empty text. The word still counts as
    // taken, so the complaint is about the value and not about an unknown option.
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
        // The whole text has to be a number from 1 to 10000: "30x" stops at the x and gives 0,
        // which marks a refused rate. A number too big for long comes back as the largest long and
        // fails the range.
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
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        // The second reader is asked only if the first declined, as a reader moves `i` when it
        // takes a word. `a` was copied before that and still holds the option's name for the test
        // below.
        const bool taken = (hostOptions != nullptr && readHostOption(argc, argv, i, *hostOptions, error)) ||
                           (own && own(argc, argv, i, error));
        if (taken) {
            // A second value would silently win over the first.
            if (error.empty() && std::find(given.begin(), given.end(), a) != given.end())
                error = a + " given twice";
            given.push_back(a);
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
