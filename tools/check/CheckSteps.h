// check's four jobs, each in its file: the raw lines (CheckLines.cpp),
// the rules over the entries (CheckRules.cpp, with CheckIntervals.cpp and
// CheckHotkeys.cpp), the timing of full runs (CheckTiming.cpp) and the
// subcommand (Check.cpp); CheckOutput.cpp words the report. This header is
// theirs alone.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/check/Check.h"
#include "tools/check/SetupKeys.h"
#include "setup/ZLV_LogTexts.h"

namespace zsim {

bool endsWith(const std::string& s, const std::string& tail);
// Text from the file as a message shows it: a tab, which the plug-in keeps
// where it removes blanks, made visible, and a long text cut short.
std::string shown(const std::string& text, std::size_t longest = 60);
bool hasTab(const std::string& text);
std::string entryText(const FileEntry& e);
// Why a tab in a key or value is no blank to the plug-in.
extern const char* const kTabKept;

// One piece of the file as the plug-in's line reader hands it over, with
// the number of the line it belongs to: a line longer than the reader's
// buffer comes in several.
struct RawPiece {
    int line;
    std::string bytes;  // as stored, NUL bytes and the line's end included
    bool endsLine;
    // What the plug-in's string functions see of it: up to the first NUL,
    // without the line's end.
    std::string seen() const;
};

// The file read piece by piece with the plug-in's own source, reader and
// buffer size, counting lines as its first pass does.
// `utf16` is set when the source decoded the file from UTF-16.
std::vector<RawPiece> readPieces(const std::string& path, bool& utf16);

// A UTF-16 mark the wrong way round for the text after it.
void byteOrderWarning(const std::string& text, std::vector<CheckWarning>& warnings);
// What the plug-in takes silently from the file's raw lines: settings that
// a later ";" turns into comments, lines longer than its buffer, NUL bytes.
void rawLineWarnings(const std::vector<RawPiece>& pieces, bool utf16, std::vector<CheckWarning>& warnings);

// The 27 setup keys the plug-in takes, every part's three, in part order.
std::vector<std::string> knownSetupKeys();

// A line the plug-in skips for want of a "=" that reads as a setting
// ("TAILSTAIRSTRANSITTIME 0.03"): its first word one of the known keys,
// or one edit or two from only one of them.
struct SkippedSetting {
    int line;
    std::string text;   // the line as the plug-in sees it, upper case
    std::string key;    // the known key meant
    std::string value;  // what follows the key, blanks and a ":" taken off
};
std::vector<SkippedSetting> settingsWithoutEquals(const std::vector<RawPiece>& pieces);

// The rules over the file's entries, as far as the plug-in applied them,
// and over the lines it skips; `stems` names the part each stem the
// plug-in takes sets. Adds the warnings to the report, in line order.
void entryWarnings(CheckReport& report, const std::vector<FileEntry>& entries,
                   const std::vector<RawPiece>& pieces, const std::map<std::string, std::size_t>& stems);

// Times every part's full run with the plug-in started at each of
// kMeasuredRates frames a second, kMeasuredSessions sessions a rate, each
// with `setup` as its setup file, adding a run a rate for each part to the
// report, and what the plug-in left registered to its faults. `first`,
// when given, looks at the plug-in started as runStarted starts it, before
// any timing. As runStarted, kExitOk or why not, with the reason in `error`.
ExitStatus measureRuns(const std::string& plugin, const std::optional<std::string>& setup,
                       CheckReport& report, std::string& error,
                       const std::function<void(Host&, XPLMPluginID)>& first = {});

// Log lines the plug-in writes about its setup file.
inline const char* const kNoFileLine = ZLV_LOG_NO_FILE;
inline const char* const kParseErrorPrefix = ZLV_LOG_PARSE_ERROR;
inline const char* const kInvalidField = ZLV_LOG_INVALID_FIELD;
inline const char* const kInvalidSection = ZLV_LOG_INVALID_SECTION;
inline const char* const kOutsideSection = ZLV_LOG_OUTSIDE_SECTION;

}  // namespace zsim
