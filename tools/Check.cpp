#include "tools/Check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "setup/ZLV_LogTexts.h"
#include "tools/KeyNames.h"
#include "tools/Program.h"
#include "tools/SetupKeys.h"
#include "tools/Suggest.h"
#include "setup/ZLV_LineReader.h"
#include "setup/ZLV_Number.h"
#include "setup/ZLV_SetupEntries.h"
#include "setup/ZLV_SetupSource.h"

namespace zsim {

namespace {

const char* const kCheckHelp =
    "usage: zelvane-sim check FILE [--json] [--plugin PATH]\n"
    "       zelvane-sim check --aircraft DIR [FILE] [--root DIR] [--json] [--plugin PATH]\n"
    "Starts the plug-in with FILE as its Zelvane.ini and reports each part's step interval,\n"
    "full run and binding, the full run as the simulator runs it at 30, 60 and 120 frames\n"
    "a second, the plug-in's log, and warnings, each naming its line. --json gives the\n"
    "same as JSON. --aircraft DIR also reads the aircraft's .acf and every OBJ8 object\n"
    "below DIR for the plug-in's datarefs and commands, and checks the Zelvane.ini the\n"
    "plug-in reads there (FILE instead, when given); --root DIR is the simulator's folder,\n"
    "whose Resources/plugins/Zelvane/Zelvane.ini takes precedence. Exit status: 0 clean,\n"
    "1 warnings only, 2 a parse error, no file or an error in the aircraft;\n"
    "zelvane-sim help lists the others.\n";

// A full run outside these is almost always a slip: an interval meant for
// the whole run, or a value in milliseconds. The shortest is one frame at
// the lowest rate the report measures.
constexpr double kLongestPlausibleRun = 60.0;
constexpr double kShortestPlausibleRun = 1.0 / 30.0;

// Log lines the plug-in writes about its setup file.
const char* const kNoFileLine = ZLV_LOG_NO_FILE;
const char* const kParseErrorPrefix = ZLV_LOG_PARSE_ERROR;
const char* const kInvalidField = ZLV_LOG_INVALID_FIELD;
const char* const kInvalidSection = ZLV_LOG_INVALID_SECTION;
const char* const kOutsideSection = ZLV_LOG_OUTSIDE_SECTION;

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Text from the file as a message shows it: a tab, which the plug-in keeps
// where it removes blanks, made visible, and a long text cut short.
std::string shown(const std::string& text, std::size_t longest = 60)
{
    std::string out;
    for (char c : text.substr(0, longest))
        out += c == '\t' ? std::string("<tab>") : c == '\0' ? std::string("<NUL>") : std::string(1, c);
    return text.size() > longest ? out + "..." : out;
}

bool hasTab(const std::string& text)
{
    return text.find('\t') != std::string::npos;
}

std::string entryText(const FileEntry& e)
{
    const std::string key = e.key.empty() ? "(no key)" : shown(e.key);
    return e.value.empty() ? key + " (empty)" : key + " = " + shown(e.value);
}

const char* const kTabKept = "the plug-in removes blanks, not tabs";

// Text without the line's end the reader leaves on it.
std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// One piece of the file as the plug-in's line reader hands it over, with
// the number of the line it belongs to: a line longer than the reader's
// buffer comes in several.
struct RawPiece {
    int line;
    std::string bytes;  // as stored, NUL bytes and the line's end included
    bool endsLine;
    // What the plug-in's string functions see of it: up to the first NUL,
    // without the line's end.
    std::string seen() const { return withoutLineEnd(bytes.substr(0, bytes.find('\0'))); }
};

// The file read piece by piece with the plug-in's own source, reader and
// buffer size, counting lines as its first pass does.
// `utf16` is set when the source decoded the file from UTF-16.
std::vector<RawPiece> readPieces(const std::string& path, bool& utf16)
{
    std::vector<RawPiece> pieces;
    OpenedSetupFile file(path);
    utf16 = false;
    if (!file.isOpen())
        return pieces;
    ZLV_SetupSource* const source = file.source();
    utf16 = source->Encoding != ZLV_EncodingBytes;
    char text[ZLV_SetupTextSize];
    int line = 1;
    for (;;) {
        const int stored = ZLV_ReadSetupLine(text, sizeof text, source);
        if (stored < 0)
            break;
        RawPiece piece{line, std::string(text, static_cast<std::size_t>(stored)), false};
        piece.endsLine = stored > 0 && (text[stored - 1] == '\n' || text[stored - 1] == '\r');
        if (piece.endsLine)
            ++line;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The plug-in's three tests of a line, in its order: a ";" anywhere makes
// it a comment, then a "]" a section line, then a "=" a key line.
bool isComment(const std::string& seen) { return seen.find(';') != std::string::npos; }
bool isTaken(const std::string& seen)
{
    return !isComment(seen) && (seen.find(']') != std::string::npos || seen.find('=') != std::string::npos);
}

// What the plug-in takes silently from the file's raw lines: settings that
// a later ";" turns into comments, lines longer than its buffer, NUL bytes.
// A UTF-16 mark the wrong way round for the text after it (a mark put
// before text saved the other way): the plug-in goes by the mark, so every
// character comes out beyond 8 bits, and nothing of the file is applied.
void byteOrderWarning(const std::string& text, std::vector<CheckWarning>& warnings)
{
    const bool highFirst = text.compare(0, 2, "\xFE\xFF") == 0;
    const bool lowFirst = text.compare(0, 2, "\xFF\xFE") == 0;
    if (!highFirst && !lowFirst)
        return;
    // Text of 8-bit characters has a zero high byte in every pair.
    std::size_t pairs = 0, zeroFirst = 0, zeroSecond = 0;
    for (std::size_t i = 2; i + 1 < text.size() && pairs < 4096; i += 2, ++pairs) {
        zeroFirst += text[i] == '\0' && text[i + 1] != '\0';
        zeroSecond += text[i] != '\0' && text[i + 1] == '\0';
    }
    if ((highFirst ? zeroSecond : zeroFirst) * 2 <= pairs || pairs == 0)
        return;
    warnings.push_back(
        {"byte-order", 1, {}, {},
         std::string("the file starts with the UTF-16 mark ") +
             (highFirst ? "FE FF (high byte first)" : "FF FE (low byte first)") + " but its text has the " +
             (highFirst ? "low" : "high") +
             " byte first: the plug-in goes by the mark, reads every character as one beyond 8 bits (a NUL), "
             "and applies nothing of the file (save it again as UTF-16 or as plain text)"});
}

void rawLineWarnings(const std::vector<RawPiece>& pieces, bool utf16, std::vector<CheckWarning>& warnings)
{
    // The source hands a UTF-16 character beyond 8 bits over as a NUL.
    const std::string nulText = utf16 ? "a character beyond 8 bits, read as a NUL," : "a NUL byte";
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t end = i;
        while (end + 1 < pieces.size() && pieces[end + 1].line == pieces[i].line)
            ++end;
        const int line = pieces[i].line;
        for (std::size_t k = i; k <= end; ++k) {
            const std::string seen = pieces[k].seen();
            const std::size_t semicolon = seen.find(';');
            if (semicolon != std::string::npos) {
                const std::string before = seen.substr(0, semicolon);
                const bool section = before.find(']') != std::string::npos;
                if (section || before.find('=') != std::string::npos)
                    warnings.push_back(
                        {"setting-in-comment", line, {}, {},
                         "\"" + shown(seen) + "\" is a comment, whole: a \";\" anywhere on a line makes all of it one, so the " +
                             (section ? "section line" : "setting") + " before it is ignored (put the comment on a line of its own)"});
            }
            const std::string& bytes = pieces[k].bytes;
            const std::size_t nul = bytes.find('\0');
            if (nul != std::string::npos) {
                const std::string lost = withoutLineEnd(bytes.substr(nul + 1));
                if (lost.find_first_not_of('\0') != std::string::npos)
                    warnings.push_back({"nul-byte", line, {}, {},
                                        nulText + " at character " +
                                            std::to_string((k - i) * (ZLV_SetupTextSize - 1) + nul + 1) +
                                            " ends the line for the plug-in: \"" + shown(lost) +
                                            "\" after it is lost"});
            }
        }
        if (end > i) {
            bool matters = false;
            std::size_t length = 0;
            for (std::size_t k = i; k <= end; ++k) {
                matters = matters || isTaken(pieces[k].seen());
                length += pieces[k].bytes.size();
            }
            length -= pieces[end].bytes.size() - withoutLineEnd(pieces[end].bytes).size();
            const std::size_t piece = ZLV_SetupTextSize - 1;
            if (matters) {
                std::string rest;
                for (std::size_t k = i + 1; k <= end; ++k) {
                    const std::size_t from = (k - i) * piece + 1;
                    const std::size_t to = std::min(length, from + piece - 1);
                    rest += std::string(rest.empty() ? "" : k == end ? " and " : ", ") + std::to_string(from) +
                            " to " + std::to_string(to);
                }
                warnings.push_back({"long-line", line, {}, {},
                                    "the line is " + std::to_string(length) +
                                        " characters long and the plug-in reads " + std::to_string(piece) +
                                        " at a time: characters " + rest + (end - i == 1 ? " are read as a line of their own" : " are read as lines of their own")});
            }
        }
        i = end + 1;
    }
}

std::string joinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The file's entries, each with what it sets as far as the plug-in says.
struct Entry {
    const FileEntry* file;
    std::optional<SetupKey> key;
    std::optional<std::size_t> part;
};

class Checker {
public:
    Checker(CheckReport& report, const std::vector<FileEntry>& entries,
            const std::map<std::string, std::size_t>& stems)
        : r_(report)
    {
        for (const FileEntry& f : entries) {
            Entry e{&f, splitSetupKey(f.key), std::nullopt};
            if (e.key)
                if (auto it = stems.find(e.key->stem); it != stems.end() && it->second < r_.parts.size())
                    e.part = it->second;
            entries_.push_back(e);
        }
        findApplied();
    }

    void run()
    {
        for (std::size_t part = 0; part < r_.parts.size(); ++part) {
            checkInterval(part);
            checkKeyName(part);
            checkModifiers(part);
        }
        checkSharedBindings();
        checkUnapplied();
        std::stable_sort(r_.warnings.begin(), r_.warnings.end(),
                         [](const CheckWarning& a, const CheckWarning& b) { return a.line < b.line; });
    }

private:
    // Entries from the failing one on, and past the plug-in's table, are
    // never applied. The failing one is the first the plug-in's detail line
    // names: every entry before it passed, so none of them can match.
    void findApplied()
    {
        applied_ = std::min(entries_.size(), kEntryTableSize);
        for (std::size_t i = 1; i < r_.log.size(); ++i) {
            if (r_.log[i].rfind(kParseErrorPrefix, 0) != 0)
                continue;
            detail_ = r_.log[i - 1];
            for (std::size_t e = 0; e < applied_; ++e) {
                const FileEntry& f = *entries_[e].file;
                if ((endsWith(detail_, kInvalidField) &&
                     f.key + kInvalidField == detail_ && f.section == "CONFIG") ||
                    (endsWith(detail_, kInvalidSection) && f.section + kInvalidSection == detail_) ||
                    (endsWith(detail_, kOutsideSection) && f.section.empty() &&
                     f.key + kOutsideSection == detail_)) {
                    failing_ = e;
                    break;
                }
            }
            applied_ = failing_ ? *failing_ : 0;
            break;
        }
    }

    // The last applied entry that sets `field` of `part`: the one in force.
    const FileEntry* inForce(std::size_t part, SetupField field) const
    {
        const FileEntry* found = nullptr;
        for (std::size_t i = 0; i < applied_; ++i)
            if (entries_[i].part == part && entries_[i].key->field == field)
                found = entries_[i].file;
        return found;
    }

    const std::string& name(std::size_t part) const { return r_.parts[part].name; }

    void warn(const char* kind, int line, std::vector<std::string> parts,
              std::vector<std::string> keys, const std::string& message)
    {
        r_.warnings.push_back({kind, line, std::move(parts), std::move(keys), message});
    }

    void checkInterval(std::size_t part)
    {
        const PartView& p = r_.parts[part];
        if (!p.interval)
            return;
        const float v = *p.interval;
        const FileEntry* tt = inForce(part, SetupField::TransitTime);
        if (v < 0.0f && std::isfinite(v)) {
            ignoredText(p, tt);
            const long long frames = framesOf(v);
            warn("negative-interval", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
                 p.name + ": " + (tt ? entryText(*tt) : "the interval") +
                     " is negative, which the simulator counts in frames: the part steps once every " +
                     (frames == 1 ? std::string("frame") : std::to_string(frames) + " frames") +
                     ", not every " + secondsText(-double(v)) + " s");
            return;
        }
        if (v > 0.0f && std::isfinite(v)) {
            ignoredText(p, tt);
            implausibleRun(p, tt, v);
            return;
        }
        if (tt) {
            // Where the plug-in's own number reader stops.
            const char* end = nullptr;
            ZLV_ReadNumber(tt->value.c_str(), &end);
            const bool noNumber = end == tt->value.c_str();
            warn("zero-interval", tt->line, {p.name}, {tt->key},
                 p.name + ": " + entryText(*tt) +
                     (noNumber ? " is no number and reads as 0"
                               : " reads as " + secondsText(double(v))) +
                     (*end == ',' ? " (a number is read only up to a comma)" : "") +
                     ": the part can never move");
        } else if (p.binding) {
            const FileEntry* hk = inForce(part, SetupField::HotKey);
            const std::string stem = hk ? splitSetupKey(hk->key)->stem : "";
            const std::string key = setupKey(stem, SetupField::TransitTime);
            warn("zero-interval", hk ? hk->line : 0, {p.name}, {key},
                 p.name + ": bound to " + bindingText(*p.binding) + " but no " + key +
                     " is applied: its interval is 0 and the part can never move");
        }
    }

    // "30ms" reads as 30 and "1,5" as 1: the reader stops at the first
    // character that is no part of a number and says nothing of the rest.
    void ignoredText(const PartView& p, const FileEntry* tt)
    {
        if (tt == nullptr)
            return;
        const char* end = nullptr;
        const float read = ZLV_ReadNumber(tt->value.c_str(), &end);
        // A tab around the number is harmless: the reader skips it first.
        if (end == tt->value.c_str() || std::string(end).find_first_not_of(" \t") == std::string::npos)
            return;
        warn("ignored-text", tt->line, {p.name}, {tt->key},
             p.name + ": " + entryText(*tt) + " reads as " + secondsText(double(read)) + ": the plug-in reads the number " +
                 "and ignores \"" + shown(end) + "\" after it" +
                 (*end == ',' ? " (a number is read only up to a comma; write a point)" : ""));
    }

    // A step interval is the time between two of the 99 steps, not the run.
    void implausibleRun(const PartView& p, const FileEntry* tt, float v)
    {
        const double run = 99.0 * double(v);
        const std::string what = p.name + ": " + (tt ? entryText(*tt) : "the interval") + " is the time between two of the 99 steps, so a full run takes " + secondsText(run) + " s";
        char meant[32];
        std::snprintf(meant, sizeof meant, "%.3g", double(v) / 99.0);
        // An interval of a second or more was most likely meant for the run.
        if (run > kLongestPlausibleRun)
            warn("implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
                 what + " (" + secondsText(std::round(run / 6.0) / 10.0) + " min): over a minute, implausibly long for a part" +
                     (v >= 1.0f ? " (for a full run of " + secondsText(double(v)) + " s, the interval is " + meant + ")"
                                : std::string()));
        else if (run < kShortestPlausibleRun)
            warn("implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
                 what + ": under a frame at 30 frames a second, implausibly short; the simulator steps it at most once a frame, so its run takes 99 frames (3.3 s at 30 fps)");
    }

    void checkKeyName(std::size_t part)
    {
        const PartView& p = r_.parts[part];
        if (!p.binding || p.binding->key != 0)
            return;
        const FileEntry* hk = inForce(part, SetupField::HotKey);
        const bool tab = hk && hasTab(hk->value);
        warn(tab ? "tab" : "unknown-key-name", hk ? hk->line : 0, {p.name}, {hk ? hk->key : ""},
             p.name + ": " + (hk ? entryText(*hk) : "its key") +
                 (hk && hk->value.empty() ? ""
                  : tab ? std::string(" is no key name, for the tab is kept as part of it (") + kTabKept + ")"
                        : " is no key name") +
                 ": bound to code 0, which no key sends");
    }

    void checkModifiers(std::size_t part)
    {
        const PartView& p = r_.parts[part];
        const FileEntry* mk = inForce(part, SetupField::HotKeyModifiers);
        if (mk == nullptr || mk->value.empty())
            return;
        if (!p.binding) {
            const std::string key = setupKey(splitSetupKey(mk->key)->stem, SetupField::HotKey);
            warn("modifiers-without-key", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + " but no " + key +
                     " is applied: the part is not bound");
            return;
        }
        // The plug-in splits the text at "+" (blanks are gone by now) and
        // adds the bits of every name it knows, once per mention.
        std::vector<std::string> unknown;
        XPLMKeyFlags named = 0;
        std::stringstream tokens(mk->value);
        std::string token;
        while (std::getline(tokens, token, '+')) {
            if (token.empty())
                continue;
            if (auto bits = modifierNamed(token))
                named |= *bits;
            else if (std::find(unknown.begin(), unknown.end(), token) == unknown.end())
                unknown.push_back(token);
        }
        const std::string bound = "; bound to " + bindingText(*p.binding);
        std::vector<std::string> unknownShown;
        for (const std::string& u : unknown)
            unknownShown.push_back(shown(u));
        const bool tab = hasTab(mk->value);
        if (!unknown.empty())
            warn(tab ? "tab" : "unknown-modifier", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + ": " + joinNames(unknownShown) +
                     (unknown.size() == 1 ? " is no modifier name" : " are no modifier names") +
                     (unknown.size() == 1 ? " and adds nothing" : " and add nothing") +
                     (tab ? std::string(" (the tab is kept as part of the name: ") + kTabKept + ")" : std::string()) +
                     bound);
        else if (p.binding->flags != named)
            warn("unknown-modifier", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + ": a name given twice is added twice, so the flags are " +
                     modifierText(p.binding->flags) + ", not " + modifierText(named) + bound);
    }

    void checkSharedBindings()
    {
        std::map<std::pair<int, XPLMKeyFlags>, std::vector<std::size_t>> byKey;
        for (std::size_t part = 0; part < r_.parts.size(); ++part)
            if (const auto& b = r_.parts[part].binding; b && b->key != 0)
                byKey[{b->key, b->flags}].push_back(part);
        for (const auto& [key, parts] : byKey) {
            if (parts.size() < 2)
                continue;
            std::vector<std::string> names, keys, where;
            int line = 0;
            for (std::size_t part : parts) {
                names.push_back(name(part));
                if (const FileEntry* hk = inForce(part, SetupField::HotKey)) {
                    keys.push_back(hk->key);
                    where.push_back(hk->key + " line " + std::to_string(hk->line));
                    line = std::max(line, hk->line);
                }
            }
            warn("shared-binding", line, names, keys,
                 joinNames(names) + (names.size() == 2 ? " are both" : " are all") + " bound to " +
                     bindingText(*r_.parts[parts[0]].binding) + " (" + joinNames(where) +
                     "): one press moves " + (names.size() == 2 ? "both" : "all of them"));
        }
    }

    std::vector<std::string> partNames(const Entry& e) const
    {
        return e.part ? std::vector<std::string>{name(*e.part)} : std::vector<std::string>{};
    }

    std::string partPrefix(const Entry& e) const
    {
        return e.part ? name(*e.part) + ": " : "";
    }

    void checkUnapplied()
    {
        if (r_.parseError) {
            if (!failing_) {
                warn("parse-error", 0, {}, {},
                     "the plug-in stopped at an entry it names as \"" + detail_ +
                         "\"; nothing from there on is applied");
            } else {
                const Entry& e = entries_[*failing_];
                const FileEntry& f = *e.file;
                std::string why;
                if (endsWith(detail_, kInvalidField))
                    why = entryText(f) + " is none of the settings" +
                          (hasTab(f.key) ? std::string(" (a tab inside the key is kept: ") + kTabKept + ")"
                                         : !missingBlankHint(f.key).empty() ? missingBlankHint(f.key)
                                                                            : nearestKeyHint(f.key));
                else if (endsWith(detail_, kInvalidSection))
                    why = entryText(f) + " stands under [" + shown(f.section) + "], not [CONFIG]" +
                          (hasTab(f.section) ? std::string(" (a tab inside the section name is kept: ") + kTabKept + ")"
                                             : std::string());
                else
                    why = entryText(f) + " stands before any section line, or under an empty one";
                warn("parse-error", f.line, partNames(e), {f.key}, partPrefix(e) + why + ": the plug-in stops here, and applies nothing from here on");
                // One finding for all of them: each later line is inert for
                // the one reason, and 500 warnings would bury it.
                const std::size_t later = std::min(entries_.size(), kEntryTableSize) - (*failing_ + 1);
                if (later > 0)
                    warn("unapplied", entries_[*failing_ + 1].file->line, {}, {},
                         "the plug-in stopped at line " + std::to_string(f.line) + ": the " +
                             (later == 1 ? std::string("line after it is not applied")
                                         : std::to_string(later) + " lines after it are not applied"));
            }
        }
        if (entries_.size() > kEntryTableSize) {
            const std::size_t beyond = entries_.size() - kEntryTableSize;
            warn("unapplied", entries_[kEntryTableSize].file->line, {}, {},
                 "the file has " + std::to_string(entries_.size()) + " entries and the plug-in reads the first " +
                     std::to_string(kEntryTableSize) + ": the " + std::to_string(beyond) +
                     (beyond == 1 ? " entry from this line on is ignored" : " entries from this line on are ignored"));
        }
    }

    // A key one character short of a setting the file names elsewhere lost
    // it as the character before the "=".
    std::string missingBlankHint(const std::string& key) const
    {
        for (const Entry& e : entries_) {
            if (!e.part || !e.key)
                continue;
            for (SetupField field : {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers}) {
                const std::string full = setupKey(e.key->stem, field);
                if (full.size() == key.size() + 1 && full.compare(0, key.size(), key) == 0)
                    return " (" + full + " with no blank before the \"=\"?)";
            }
        }
        return "";
    }

    // The setting a mistyped key is nearest to, of those the plug-in takes
    // for the parts the file names elsewhere.
    std::string nearestKeyHint(const std::string& key) const
    {
        std::vector<std::string> known;
        for (const Entry& e : entries_)
            if (e.part && e.key)
                for (SetupField field : {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers})
                    known.push_back(setupKey(e.key->stem, field));
        const std::optional<std::string> near = nearestName(key, known, 2);
        return near ? " (did you mean " + *near + "?)" : "";
    }

    CheckReport& r_;
    std::vector<Entry> entries_;
    std::size_t applied_ = 0;
    std::optional<std::size_t> failing_;
    std::string detail_;
};

// Opens every part that can move, each right after a call of its stepping
// timer, and times its run to 99, in a host running at `fps` that has run
// its first frame since the plug-in started.
void timeRuns(Host& host, XPLMPluginID id, int fps, CheckReport& report)
{
    // The plug-in registers its announcement timer first, then one stepping
    // timer a part in the parts' order. The stepping timers are first called
    // a hundredth of a second after start, which is the first frame at 60
    // frames a second and the second at 120.
    // A loop is known by its function and reference, as the host keys it,
    // and looked up afresh each frame: positions in the host's list shift
    // when a loop is released.
    struct LoopKey {
        XPLMFlightLoop_f fn = nullptr;
        void* refcon = nullptr;
    };
    std::vector<LoopKey> loops;
    for (const FlightLoop* l : host.loops().liveOf(id))
        loops.push_back({l->fn, l->refcon});
    auto callsOf = [&](const LoopKey& k) -> std::optional<std::uint64_t> {
        const FlightLoop* l = host.loops().find(k.fn, k.refcon);
        return l != nullptr ? std::optional<std::uint64_t>(l->calls) : std::nullopt;
    };
    auto allCalled = [&] {
        for (std::size_t k = 1; k < loops.size(); ++k)
            if (callsOf(loops[k]).value_or(0) == 0)
                return false;
        return true;
    };
    for (int frame = 1; frame < fps && !allCalled(); ++frame)
        host.runFrames(1);
    struct Timing {
        LoopKey loop;
        XPLMCommandRef open;
        std::uint64_t calls;
        std::optional<double> from, seconds;
    };
    std::vector<Timing> timings;
    const std::vector<PartView> parts = partsOf(host, id);
    std::size_t waiting = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        Timing t{LoopKey{}, nullptr, 0, std::nullopt, std::nullopt};
        const std::optional<float> v = parts[part].interval;
        if (part + 1 < loops.size() && v && std::isfinite(*v) && *v != 0.0f) {
            t.loop = loops[part + 1];
            t.open = host.commands().find("tamrock/doors/" + parts[part].name + "_open");
            t.calls = callsOf(t.loop).value_or(0);
        }
        waiting += t.open != nullptr;
        timings.push_back(t);
    }
    while (waiting > 0 && host.now() <= kLongestMeasuredRun + 1.0) {
        host.runFrames(1);
        for (std::size_t part = 0; part < timings.size(); ++part) {
            Timing& t = timings[part];
            if (t.open == nullptr || t.seconds)
                continue;
            if (!t.from) {
                // A loop released before its part was opened times nothing.
                const std::optional<std::uint64_t> calls = callsOf(t.loop);
                if (!calls) {
                    t.open = nullptr;
                    --waiting;
                    continue;
                }
                if (*calls == t.calls)
                    continue;
                // Opened between frames, as a pilot's click lands.
                host.commandPhase(t.open, xplm_CommandBegin);
                host.commandPhase(t.open, xplm_CommandEnd);
                t.from = host.now();
            } else if (host.readInt(parts[part].dataref).value_or(0) >= 99) {
                const double run = host.now() - *t.from;
                if (run <= kLongestMeasuredRun)
                    t.seconds = run;
                t.open = nullptr;
                --waiting;
            } else if (host.now() - *t.from > kLongestMeasuredRun) {
                t.open = nullptr;
                --waiting;
            }
        }
    }
    if (report.runs.size() < parts.size())
        report.runs.resize(parts.size());
    // A part still waiting when the hour is up was watched for the hour,
    // its first step past it.
    for (std::size_t part = 0; part < parts.size(); ++part)
        report.runs[part].push_back(
            {fps, timings[part].seconds, timings[part].from.has_value() || timings[part].open != nullptr});
}

ExitStatus measureRuns(const std::string& plugin, const std::optional<std::string>& setup, int fps,
                       CheckReport& report, std::string& error)
{
    std::vector<std::string> faults;
    const ExitStatus ran = runStarted(
        plugin, setup, [&](Host& host, XPLMPluginID id) { timeRuns(host, id, fps, report); }, faults,
        error, fps);
    // The first run has named what the plug-in leaves behind already.
    for (const std::string& f : faults)
        if (std::find(report.faults.begin(), report.faults.end(), f) == report.faults.end())
            report.faults.push_back(f);
    return ran;
}

// How a run of the plug-in that did not go as asked ends check.
CheckRun checkRunOf(ExitStatus failed)
{
    return failed == kExitCannotLoad ? CheckRun::CannotLoad : CheckRun::CannotWrite;
}

}  // namespace

std::string secondsText(double v)
{
    // Six significant digits hide a float's rounding: 0.03f widened to double is about
    // 0.0299999993 and prints as 0.03.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

long long framesOf(float interval)
{
    // Halves round away from zero, so -2.5 gives 3; -0.4 rounds to 0 and is raised to one frame.
    return std::max(1LL, std::llround(-double(interval)));
}

std::string bindingText(const Binding& b)
{
    const std::string mods = modifierText(b.flags);
    return (b.key == 0 ? std::string("code 0") : keyName(b.key)) + (mods.empty() ? "" : " " + mods);
}

ExitStatus CheckReport::status() const
{
    if (!faults.empty())
        return kExitFault;
    ExitStatus file = !fileRead || parseError ? kExitNoFile : warnings.empty() ? kExitOk : kExitWarnings;
    if (aircraft)
        file = std::max(file, aircraft->status());
    return file;
}

CheckRun checkSetupFile(const std::string& plugin, const std::string& path, CheckReport& report,
                        std::string& error)
{
    report = CheckReport{};
    report.file = path.empty() ? "(no setup file)" : path;
    std::optional<std::string> text;
    if (!path.empty() && !readSetupFile(path, text.emplace(), error))
        return CheckRun::NoFile;
    if (text)
        if (const std::optional<std::string> why = notTextReason(*text)) {
            error = *why;
            return CheckRun::NotText;
        }
    std::vector<FileEntry> entries;
    std::vector<RawPiece> pieces;
    bool utf16 = false;
    const ExitStatus ran = runStarted(
        plugin, text,
        [&](Host& host, XPLMPluginID id) {
            report.parts = partsOf(host, id);
            report.log = host.log().lines();
            // The copy the plug-in read, read again by its own first pass,
            // and piece by piece by its own line reader.
            entries = readSetupEntries(setupFilePath(host.root())).value_or(std::vector<FileEntry>{});
            pieces = readPieces(setupFilePath(host.root()), utf16);
        },
        report.faults, error);
    if (ran != kExitOk)
        return checkRunOf(ran);

    for (const std::string& line : report.log) {
        if (line == kNoFileLine)
            report.fileRead = false;
        if (line.rfind(kParseErrorPrefix, 0) == 0)
            report.parseError = true;
    }

    std::vector<std::string> stems;
    for (const FileEntry& e : entries)
        if (auto key = splitSetupKey(e.key))
            stems.push_back(key->stem);
    std::map<std::string, std::size_t> parts;
    if (const ExitStatus asked = partsOfStems(plugin, stems, parts, error); asked != kExitOk)
        return checkRunOf(asked);
    for (int fps : kMeasuredRates)
        if (const ExitStatus timed = measureRuns(plugin, text, fps, report, error); timed != kExitOk)
            return checkRunOf(timed);

    if (text)
        byteOrderWarning(*text, report.warnings);
    rawLineWarnings(pieces, utf16, report.warnings);
    Checker(report, entries, parts).run();
    return CheckRun::Done;
}

int checkMain(int argc, char** argv)
{
    SessionOptions options;
    std::string file;
    std::optional<std::string> aircraft, root;
    bool json = false;
    // check runs the plug-in in a root of its own, so of the host options
    // only --plugin applies; --root only names where the simulator's own
    // setup file would be.
    auto checkOption = [&](int count, char** words, int& i, std::string& error) {
        const std::string a = words[i];
        auto value = [&](const char* what) {
            if (i + 1 >= count)
                error = a + " needs " + what;
            return i + 1 < count ? std::string(words[++i]) : std::string();
        };
        if (a == "--json") {
            json = true;
        } else if (a == "--plugin") {
            options.plugin = value("a plug-in file");
        } else if (a == "--aircraft") {
            aircraft = value("an aircraft folder");
        } else if (a == "--root") {
            root = value("the simulator's folder");
        } else {
            return false;
        }
        return true;
    };
    if (const std::optional<int> ended = endedByArguments(readArguments(
            argc, argv, "zelvane-sim check", kCheckHelp, "file", file, nullptr, checkOption, std::cout, std::cerr)))
        return *ended;
    if (file.empty() && !aircraft) {
        usageError(std::cerr, "zelvane-sim check", "no setup file given");
        return kExitUsage;
    }
    if (root && !aircraft) {
        usageError(std::cerr, "zelvane-sim check", "--root goes with --aircraft");
        return kExitUsage;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;

    CheckReport report;
    std::string error;
    const CheckRun ran = aircraft ? checkAircraft(plugin, *aircraft, root, file, report, error)
                                  : checkSetupFile(plugin, file, report, error);
    switch (ran) {
    case CheckRun::NoFile:
        std::cerr << "zelvane-sim check: " << error << "\n";
        return kExitNoFile;
    case CheckRun::NotText:
        // One line, and not a byte of the file: its bytes could drive the terminal.
        std::cout << (json ? notTextJson(report.file, error) : notTextLine(report.file, error));
        return kExitNoFile;
    case CheckRun::CannotLoad:
        std::cerr << "zelvane-sim check: cannot load plug-in " << plugin << ": " << error << "\n";
        return kExitCannotLoad;
    case CheckRun::CannotWrite:
        std::cerr << "zelvane-sim check: " << error << "\n";
        return kExitCannotWrite;
    case CheckRun::Done:
        break;
    }
    std::cout << (json ? checkJson(report) : checkText(report));
    for (const std::string& f : report.faults)
        std::cerr << "zelvane-sim check: fault: " << f << "\n";
    return report.status();
}

}  // namespace zsim
