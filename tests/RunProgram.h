// Runs a command line through the system's shell and collects what it
// printed, on Linux and on Windows (under Wine too).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

struct ProgramResult {
    int status = -1;
    std::string out, err;
};

inline int processId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return ::getpid();
#endif
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One argument, quoted for the shell, whatever it holds (a folder named
// "Zelvane's copy", say); on Windows also in the system's own spelling,
// since its shell takes "/" for the start of an option.
inline std::string quoted(std::string s)
{
#if defined(_WIN32)
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return "\"" + s + "\"";
#else
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
#endif
}

// What the program printed on its standard output, with the system's line
// ends read as "\n".
inline ProgramResult runProgram(const std::string& command)
{
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path base = fs::temp_directory_path() /
                          ("zlv-run-" + std::to_string(processId()) + "-" + std::to_string(counter++));
    const std::string out = base.string() + ".out", err = base.string() + ".err";
#if defined(_WIN32)
    // cmd strips one pair of quotes around the whole line.
    const std::string line = "\"" + command + " >" + quoted(out) + " 2>" + quoted(err) + " <NUL\"";
#else
    const std::string line = command + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
#endif
    ProgramResult r;
#if defined(_WIN32)
    // Under Wine on a busy machine, cmd now and then fails to start a
    // program that is there ("Can't recognize ...", status 9009, as for
    // a missing one), or cmd itself fails to start (std::system gives -1
    // and nothing is written); nothing of the program ran, so it is
    // started again.
    for (int tries = 0;; ++tries) {
        r.status = std::system(line.c_str());
        r.out = readFile(out);
        r.err = readFile(err);
        const bool cmdFailed = r.status == 9009 && r.err.rfind("Can't recognize '", 0) == 0;
        const bool noCmd = r.status == -1 && r.out.empty() && r.err.empty();
        if (!(cmdFailed || noCmd) || tries == 4)
            break;
    }
#else
    const int raw = std::system(line.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
#endif
#if defined(_WIN32)
    for (std::string* text : {&r.out, &r.err}) {
        std::string unix;
        for (std::size_t i = 0; i < text->size(); ++i)
            if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n'))
                unix += (*text)[i];
        *text = unix;
    }
#endif
    fs::remove(out);
    fs::remove(err);
    return r;
}
