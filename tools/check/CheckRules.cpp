#include "tools/check/CheckSteps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/script/KeyNames.h"
#include "tools/session/Suggest.h"
#include "setup/ZLV_Number.h"
#include "setup/ZLV_SetupEntries.h"

namespace zsim {

namespace {

// A full run outside these is almost always a slip: an interval meant for
// the whole run, or a value in milliseconds. The shortest is one frame at
// the lowest rate the report measures.
constexpr double kLongestPlausibleRun = 60.0;
constexpr double kShortestPlausibleRun = 1.0 / 30.0;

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
    Checker(CheckReport& report, const std::vector<FileEntry>& entries, const std::vector<RawPiece>& pieces,
            const std::map<std::string, std::size_t>& stems)
        : r_(report), pieces_(pieces), stems_(stems), skipped_(settingsWithoutEquals(pieces))
    {
        for (const FileEntry& f : entries) {
            Entry e{&f, splitSetupKey(f.key), std::nullopt};
            if (e.key)
                e.part = partOfStem(e.key->stem);
            entries_.push_back(e);
        }
        findApplied();
    }

    void run()
    {
        checkSkipped();
        for (std::size_t part = 0; part < r_.parts.size(); ++part) {
            checkInterval(part);
            checkKeyName(part);
            checkModifiers(part);
        }
        checkSharedBindings();
        checkUnapplied();
        std::stable_sort(r_.warnings.begin(), r_.warnings.end(),
                         [](const CheckWarning& a, const CheckWarning& b) { return a.line < b.line; });
        // About the file as a whole, after the lines that explain it.
        checkAnyMoves();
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
                if ((endsWith(detail_, kInvalidField) && f.key + kInvalidField == detail_ &&
                     f.section == "CONFIG") ||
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

    std::optional<std::size_t> partOfStem(const std::string& stem) const
    {
        if (auto it = stems_.find(stem); it != stems_.end() && it->second < r_.parts.size())
            return it->second;
        return std::nullopt;
    }

    // The line nearest `around` that was meant to set `key` and does not:
    // one with no "=", one the plug-in stops before or never reaches, the
    // one it stops at when its key is a slip of this one, or a setting a
    // ";" turns into a comment. As " (line 4 ...)", or "" for none.
    std::string meantFor(const std::string& key, int around) const
    {
        std::vector<std::pair<int, std::string>> found;
        for (const SkippedSetting& s : skipped_)
            if (s.key == key)
                found.push_back({s.line, "was meant to give it but has no \"=\""});
        for (std::size_t i = applied_; i < entries_.size(); ++i) {
            const FileEntry& f = *entries_[i].file;
            if (failing_ && i == *failing_) {
                if (f.key == key)
                    found.push_back({f.line, "gives it, but the plug-in stops there"});
                else if (endsWith(detail_, kInvalidField) && editDistance(f.key, key) <= 2)
                    found.push_back({f.line, "was meant to give it, as " + shown(f.key) +
                                                 ", which is none of the settings"});
                continue;
            }
            if (f.key != key)
                continue;
            found.push_back(
                {f.line, i >= kEntryTableSize ? "gives it, past the " + std::to_string(kEntryTableSize) +
                                                    " entries the plug-in reads"
                         : failing_ ? "gives it, but the plug-in stopped at line " +
                                          std::to_string(entries_[*failing_].file->line) + " before it"
                                    : std::string("gives it, but is not applied")});
        }
        for (const RawPiece& piece : pieces_) {
            const std::string seen = piece.seen();
            const std::size_t semicolon = seen.find(';');
            if (semicolon == std::string::npos)
                continue;
            std::string before = seen.substr(0, semicolon);
            before.erase(std::remove_if(before.begin(), before.end(), [](char c) { return c == ' '; }),
                         before.end());
            for (char& c : before)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (before.rfind(key + "=", 0) == 0)
                found.push_back({piece.line, "gives it, but the \";\" on it makes all of it a comment"});
        }
        if (found.empty())
            return "";
        const auto nearest = std::min_element(found.begin(), found.end(), [&](const auto& a, const auto& b) {
            return std::abs(a.first - around) < std::abs(b.first - around);
        });
        return " (line " + std::to_string(nearest->first) + " " + nearest->second + ")";
    }

    void warn(const char* kind, int line, std::vector<std::string> parts, std::vector<std::string> keys,
              const std::string& message)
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
                     (noNumber ? " is no number and reads as 0" : " reads as " + secondsText(double(v))) +
                     (*end == ',' ? " (a number is read only up to a comma" + pointWritten(tt->value) + ")"
                                  : "") +
                     ": the part can never move");
        } else if (p.binding) {
            const FileEntry* hk = inForce(part, SetupField::HotKey);
            const std::string stem = hk ? splitSetupKey(hk->key)->stem : "";
            const std::string key = setupKey(stem, SetupField::TransitTime);
            warn("zero-interval", hk ? hk->line : 0, {p.name}, {key},
                 p.name + ": bound to " + bindingText(*p.binding) + " but no " + key + " is applied" +
                     meantFor(key, hk ? hk->line : 0) + ": its interval is 0 and the part can never move");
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
             p.name + ": " + entryText(*tt) + " reads as " + secondsText(double(read)) +
                 ": the plug-in reads the number " + "and ignores \"" + shown(end) + "\" after it" +
                 (*end == ','
                      ? " (a number is read only up to a comma" +
                            (pointWritten(tt->value).empty() ? "; write a point" : pointWritten(tt->value)) +
                            ")"
                      : unitHint(read, end)));
    }

    // A step interval is the time between two of the 99 steps, not the run.
    void implausibleRun(const PartView& p, const FileEntry* tt, float v)
    {
        const double run = 99.0 * double(v);
        const std::string what = p.name + ": " + (tt ? entryText(*tt) : "the interval") +
                                 " is the time between two of the 99 steps, so a full run takes " +
                                 secondsText(run) + " s";
        char meant[32];
        std::snprintf(meant, sizeof meant, "%.3g", double(v) / 99.0);
        // An interval of a second or more was most likely meant for the run.
        if (run > kLongestPlausibleRun)
            warn("implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
                 what + " (" + secondsText(std::round(run / 6.0) / 10.0) +
                     " min): over a minute, implausibly long for a part" +
                     (v >= 1.0f ? " (for a full run of " + secondsText(double(v)) + " s, the interval is " +
                                      meant + ")"
                                : std::string()));
        else if (run < kShortestPlausibleRun)
            warn(
                "implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
                what +
                    ": under a frame at 30 frames a second, implausibly short; the simulator steps it at most once a frame, so its run takes 99 frames (3.3 s at 30 fps)");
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
                        : " is no key name" + (hk ? keyNameHint(*hk) : std::string())) +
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
                 p.name + ": " + entryText(*mk) + " but no " + key + " is applied" + meantFor(key, mk->line) +
                     ": the part is not bound");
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
        std::string hints;
        for (const std::string& u : unknown)
            if (const std::string hint = modifierHint(u); !hint.empty())
                hints += (hints.empty() ? "" : "; ") + (unknown.size() == 1 ? hint : shown(u) + ": " + hint);
        if (!unknown.empty())
            warn(tab ? "tab" : "unknown-modifier", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + ": " + joinNames(unknownShown) +
                     (unknown.size() == 1 ? " is no modifier name" : " are no modifier names") +
                     (unknown.size() == 1 ? " and adds nothing" : " and add nothing") +
                     (tab ? std::string(" (the tab is kept as part of the name: ") + kTabKept + ")"
                      : !hints.empty() ? " (" + hints + ")"
                                       : std::string()) +
                     bound);
        else if (p.binding->flags != registeredFlags(named))
            warn("unknown-modifier", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + ": a name given twice is added twice, so the flags are " +
                     modifierText(p.binding->flags) + ", not " + modifierText(registeredFlags(named)) +
                     bound);
        if ((p.binding->flags & (xplm_DownFlag | xplm_UpFlag)) == (xplm_DownFlag | xplm_UpFlag))
            warn("never-fires", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) +
                     ": the simulator sends a key's first message with DOWN and its last with UP, never "
                     "both, so the key never moves the part (DOWN alone: on press; UP alone: on release)" +
                     bound);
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

    std::string partPrefix(const Entry& e) const { return e.part ? name(*e.part) + ": " : ""; }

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
                          (hasTab(f.section)
                               ? std::string(" (a tab inside the section name is kept: ") + kTabKept + ")"
                               : std::string());
                else
                    why = entryText(f) + " stands before any section line, or under an empty one";
                warn("parse-error", f.line, partNames(e), {f.key},
                     partPrefix(e) + why + ": the plug-in stops here, and applies nothing from here on");
                // One finding for all of them: each later line is inert for
                // the one reason, and 500 warnings would bury it.
                // Only settings count: comments and blank lines after it
                // would never have been applied.
                const std::size_t from = *failing_ + 1;
                const std::size_t later = std::min(entries_.size(), kEntryTableSize) - from;
                if (later > 0) {
                    constexpr std::size_t kNamed = 3;
                    std::vector<std::string> named;
                    for (std::size_t i = from; i < from + std::min(later, kNamed); ++i)
                        named.push_back((entries_[i].file->key.empty() ? std::string("(no key)")
                                                                       : shown(entries_[i].file->key)) +
                                        " (line " + std::to_string(entries_[i].file->line) + ")");
                    if (later > kNamed)
                        named.push_back(std::to_string(later - kNamed) + " more");
                    warn("unapplied", entries_[from].file->line, {}, {},
                         "the plug-in stopped at line " + std::to_string(f.line) + ": the " +
                             (later == 1 ? std::string("setting after it is not applied: ")
                                         : std::to_string(later) + " settings after it are not applied: ") +
                             joinNames(named));
                }
            }
        }
        if (entries_.size() > kEntryTableSize) {
            const std::size_t beyond = entries_.size() - kEntryTableSize;
            warn("unapplied", entries_[kEntryTableSize].file->line, {}, {},
                 "the file has " + std::to_string(entries_.size()) +
                     " entries and the plug-in reads the first " + std::to_string(kEntryTableSize) +
                     ": the " + std::to_string(beyond) +
                     (beyond == 1 ? " entry from this line on is ignored"
                                  : " entries from this line on are ignored"));
        }
    }

    // A key one character short of a setting the file names elsewhere lost
    // it as the character before the "=".
    std::string missingBlankHint(const std::string& key) const
    {
        for (const Entry& e : entries_) {
            if (!e.part || !e.key)
                continue;
            for (SetupField field :
                 {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers}) {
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
                for (SetupField field :
                     {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers})
                    known.push_back(setupKey(e.key->stem, field));
        const std::optional<std::string> nearest = nearestName(key, known, 2);
        return nearest ? " (did you mean " + *nearest + "?)" : "";
    }

    // "0,03" as the number meant: "; write 0.03", or "" when the text with
    // a point is no more a number than with the comma.
    static std::string pointWritten(const std::string& value)
    {
        std::string point = value;
        const std::size_t comma = point.find(',');
        if (comma == std::string::npos)
            return "";
        point[comma] = '.';
        const char* end = nullptr;
        ZLV_ReadNumber(point.c_str(), &end);
        return end != point.c_str() && *end == '\0' ? "; write " + point : "";
    }

    // A unit after the number: the interval is in seconds.
    static std::string unitHint(float read, const char* end)
    {
        std::string unit = end;
        while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t'))
            unit.pop_back();
        if (unit == "MS")
            return " (write " + secondsText(double(read) / 1000.0) + " if seconds were meant)";
        if (unit == "S" || unit == "SEC" || unit == "SECS" || unit == "SECONDS")
            return " (write " + secondsText(double(read)) + ": the interval is in seconds)";
        return "";
    }

    // Words pilots write for a modifier the plug-in names otherwise.
    static std::optional<std::string> modifierSlip(const std::string& word)
    {
        if (word == "CTRL" && modifierNamed("CONTROL"))
            return std::string("CONTROL");
        return std::nullopt;
    }

    // The modifier a word names, by its own name or a known slip; the
    // direction flags are left out, for a pilot writes no key's "UP".
    static std::optional<std::string> modifierMeant(const std::string& word)
    {
        if (const auto bits = modifierNamed(word))
            return (*bits & (xplm_DownFlag | xplm_UpFlag)) == 0 ? std::optional<std::string>(word)
                                                                : std::nullopt;
        return modifierSlip(word);
    }

    // Every word modifierMeant takes, the longest first.
    static std::vector<std::string> modifierWords()
    {
        std::vector<std::string> words;
        for (const std::string& name : modifierNameList())
            if (modifierMeant(name))
                words.push_back(name);
        words.push_back("CTRL");
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        return words;
    }

    // Modifier names written one after the other, as "SHIFT CONTROL" reads
    // once the plug-in has removed its blanks: each name, or none.
    static std::optional<std::vector<std::string>> runOfModifiers(const std::string& text)
    {
        const std::vector<std::string> words = modifierWords();
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < text.size()) {
            const auto word = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
                return text.compare(at, w.size(), w) == 0;
            });
            if (word == words.end())
                return std::nullopt;
            names.push_back(*modifierMeant(*word));
            at += word->size();
        }
        return names;
    }

    static std::string joinedWithPlus(const std::vector<std::string>& names)
    {
        std::string out;
        for (const std::string& n : names)
            out += (out.empty() ? "" : "+") + n;
        return out;
    }

    // The modifier a word that is none was meant to be.
    static std::string modifierHint(const std::string& word)
    {
        if (const auto slip = modifierSlip(word))
            return "did you mean " + *slip + "?";
        if (word.find(',') != std::string::npos) {
            std::vector<std::string> names;
            std::stringstream pieces(word);
            bool all = true;
            for (std::string piece; std::getline(pieces, piece, ',');)
                if (!piece.empty()) {
                    const auto m = modifierMeant(piece);
                    all = all && m.has_value();
                    if (m)
                        names.push_back(*m);
                }
            if (all && !names.empty())
                return "join modifier names with \"+\", not a comma: " + joinedWithPlus(names);
        }
        if (const auto run = runOfModifiers(word); run && run->size() > 1)
            return "the plug-in removes blanks, so names only a blank apart run together; join them with "
                   "\"+\": " +
                   joinedWithPlus(*run);
        if (const auto nearest = onlyNearestName(word, modifierNameList(), word.size() <= 4 ? 1 : 2))
            return "did you mean " + *nearest + "?";
        return "";
    }

    // The key a name that is none was meant to be: a known slip, a
    // modifier written into it ("F5 SHIFT", blanks gone), or the one name
    // nearest it.
    std::string keyNameHint(const FileEntry& hk) const
    {
        struct Slip {
            const char* written;
            const char* name;
            const char* what;  // the key, where its name does not say
        };
        static const Slip kSlips[] = {
            {"ESC", "ESCAPE", nullptr},        {"PAGEUP", "PRIOR", "Page Up"},
            {"PGUP", "PRIOR", "Page Up"},      {"PAGE_UP", "PRIOR", "Page Up"},
            {"PAGEDOWN", "NEXT", "Page Down"}, {"PGDN", "NEXT", "Page Down"},
            {"PGDOWN", "NEXT", "Page Down"},   {"PAGE_DOWN", "NEXT", "Page Down"},
        };
        const std::string& value = hk.value;
        const std::vector<std::string> keys = keyNameList();
        auto isKey = [&](const std::string& k) {
            return std::find(keys.begin(), keys.end(), k) != keys.end();
        };
        for (const Slip& slip : kSlips)
            if (value == slip.written && isKey(slip.name))
                return std::string(" (did you mean ") + slip.name +
                       (slip.what ? std::string(", the plug-in's name for ") + slip.what : std::string()) +
                       "?)";
        // Modifiers taken off either end, with or without a "+".
        std::string rest = value;
        std::vector<std::string> modifiers;
        for (bool took = true; took && !rest.empty();) {
            took = false;
            for (const std::string& w : modifierWords()) {
                const std::size_t n = w.size();
                if (rest.size() > n && rest.compare(0, n, w) == 0) {
                    rest = rest.substr(rest[n] == '+' ? n + 1 : n);
                } else if (rest.size() > n && rest.compare(rest.size() - n, n, w) == 0) {
                    rest.resize(rest.size() - n);
                    if (!rest.empty() && rest.back() == '+')
                        rest.pop_back();
                } else {
                    continue;
                }
                // A name given twice would be added twice (SHIFT+SHIFT is ALT).
                if (std::find(modifiers.begin(), modifiers.end(), *modifierMeant(w)) == modifiers.end())
                    modifiers.insert(modifiers.begin(), *modifierMeant(w));
                took = true;
                break;
            }
        }
        const std::string modifiersKey = setupKey(splitSetupKey(hk.key)->stem, SetupField::HotKeyModifiers);
        if (!modifiers.empty() && isKey(rest))
            return " (a modifier goes in its own setting: write " + hk.key + " = " + rest + " and " +
                   modifiersKey + " = " + joinedWithPlus(modifiers) + ")";
        if (const auto modifier = modifierMeant(value))
            return " (" + *modifier + " is a modifier: it goes in " + modifiersKey + ", and a key here)";
        if (const auto nearest = onlyNearestName(value, keys, value.size() <= 4 ? 1 : 2))
            return " (did you mean " + *nearest + "?)";
        return "";
    }

    // A setting on a line with no "=", which the plug-in skips whole.
    void checkSkipped()
    {
        for (const SkippedSetting& s : skipped_) {
            // Every known key has a stem; the plug-in may still take none.
            const std::optional<std::size_t> part = partOfStem(splitSetupKey(s.key)->stem);
            const std::string named = part.has_value() ? name(part.value()) : std::string();
            warn("missing-equals", s.line,
                 named.empty() ? std::vector<std::string>{} : std::vector<std::string>{named}, {s.key},
                 (named.empty() ? std::string() : named + ": ") + "\"" + shown(s.text) +
                     "\" has no \"=\", so the plug-in skips the line and sets nothing (write " + s.key +
                     " = " + (s.value.empty() ? std::string("and its value") : shown(s.value)) + ")");
        }
    }

    // A file the plug-in reads that leaves every part standing: nothing in
    // it, nothing applied, or no step interval given. A part's own finding
    // that it can never move says it already, and for that part alone.
    void checkAnyMoves()
    {
        if (!r_.fileRead)
            return;
        for (const PartView& p : r_.parts)
            if (p.interval && std::isfinite(*p.interval) && *p.interval != 0.0f)
                return;
        for (const CheckWarning& w : r_.warnings)
            if (w.kind == "zero-interval")
                return;
        std::string why;
        if (entries_.empty()) {
            bool text = false, comments = false;
            for (const RawPiece& piece : pieces_) {
                // A NUL the plug-in stops at is text all the same.
                std::string bytes = piece.bytes;
                while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
                    bytes.pop_back();
                if (bytes.find_first_not_of(" \t") == std::string::npos)
                    continue;
                (isCommentLine(piece.seen()) ? comments : text) = true;
            }
            why = !skipped_.empty() ? "none of its lines is a setting, for none has a \"=\""
                  : text            ? "none of its lines is a setting (KEY = value, under [CONFIG])"
                  : comments        ? "the file holds only comments and blank lines"
                                    : "the file is empty";
        } else if (applied_ == 0) {
            why = failing_ ? "the plug-in stops at line " + std::to_string(entries_[*failing_].file->line) +
                                 ", its first setting, and applies none"
                           : std::string("the plug-in applies none of its settings");
        } else {
            bool anyInterval = false;
            for (std::size_t part = 0; part < r_.parts.size(); ++part)
                anyInterval = anyInterval || inForce(part, SetupField::TransitTime) != nullptr;
            why = anyInterval ? "every step interval applied is 0, or too long to run"
                              : "no part is given a step interval (a part moves only at the interval its "
                                "...TRANSITTIME gives)";
            if (failing_)
                why += ", and the plug-in stops at line " + std::to_string(entries_[*failing_].file->line);
        }
        warn("no-part-moves", 0, {}, {}, "no part can move: " + why);
    }

    static bool isCommentLine(const std::string& seen) { return seen.find(';') != std::string::npos; }

    CheckReport& r_;
    const std::vector<RawPiece>& pieces_;
    const std::map<std::string, std::size_t>& stems_;
    std::vector<SkippedSetting> skipped_;
    std::vector<Entry> entries_;
    std::size_t applied_ = 0;
    std::optional<std::size_t> failing_;
    std::string detail_;
};

}  // namespace

void entryWarnings(CheckReport& report, const std::vector<FileEntry>& entries,
                   const std::vector<RawPiece>& pieces, const std::map<std::string, std::size_t>& stems)
{
    Checker(report, entries, pieces, stems).run();
}

}  // namespace zsim
