/*
 * Turns what the plug-in logged, and the parts it ended up with, into warnings tied to lines of
 * the setup file. Building a Checker pairs each file entry with its part and works out from the
 * log how many leading entries took effect. The per-part checks then ask inForce() which line a
 * setting came from, so the report's parts, log and parse error have to be filled in beforehand.
 * run() goes through the parts first, then the clashes between them, then the entries without
 * effect, and ends by sorting the warnings by line.
 */
#include "tools/CheckSteps.h"

#include <algorithm>
#include <cmath>

#include "tools/KeyNames.h"
#include "tools/Suggest.h"
#include "setup/ZLV_Number.h"
#include "setup/ZLV_SetupEntries.h"

namespace zsim {

namespace {

// A full run outside these is almost always a slip: an interval meant for
// the whole run, or a value in milliseconds. The shortest is one frame at
// the lowest rate the report measures.
constexpr double kLongestPlausibleRun = 60.0;
constexpr double kShortestPlausibleRun = 1.0 / 30.0;

// Three names give "a, b and c", two give "a and b". The test for the first name comes before the
// test for the last, so a lone name gets no " and "; an empty list gives an empty text.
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
    // An index into the report's parts. It is set only together with `key`, which is why code that
    // has matched a part may read `key` unchecked.
    std::optional<std::size_t> part;
};

class Checker {
public:
    // Keeps a reference to the report and pointers into `entries`, so both have to stay in place
    // while the Checker is in use; `stems` is needed only here.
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
        // Starts at 1 because the detail is the line before the error line, and an error at 0
        // would have none.
        for (std::size_t i = 1; i < r_.log.size(); ++i) {
            if (r_.log[i].rfind(kParseErrorPrefix, 0) != 0)
                continue;
            detail_ = r_.log[i - 1];
            // Each form compares the whole detail line with one rebuilt from the entry. The first
            // and last also test the section, since the same key may stand under [CONFIG] in one
            // place and outside any section in another.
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
            // The index of the failing entry is also the number of entries before it: stopping at
            // index 3 leaves 0, 1 and 2 applied. If no entry matches, none counts as applied, so
            // no check blames a line that may not have been read.
            applied_ = failing_ ? *failing_ : 0;
            break;
        }
    }

    // The last applied entry that sets `field` of `part`: the one in force.
    const FileEntry* inForce(std::size_t part, SetupField field) const
    {
        // Does not stop at the first match, since a later line for the same setting overrides an
        // earlier one. An entry without a part compares unequal to any index, so its key, which
        // may be empty, is not read.
        const FileEntry* found = nullptr;
        for (std::size_t i = 0; i < applied_; ++i)
            if (entries_[i].part == part && entries_[i].key->field == field)
                found = entries_[i].file;
        return found;
    }

    const std::string& name(std::size_t part) const { return r_.parts[part].name; }

    void warn(const char* kind, int line, std::vector<std::string> parts, std::vector<std::string> keys,
              const std::string& message)
    {
        r_.warnings.push_back({kind, line, std::move(parts), std::move(keys), message});
    }

    // Judges the interval the plug-in ended up with and uses the file's entry only to say where it
    // came from. Negative and positive finite values have their own branches; zero, infinity and
    // NaN fall through to the last one.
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
            // The reader leaves `end` at the start when it finds no number. With "0,5" it stops at
            // the comma after reading 0, and the message then adds the hint about commas.
            const bool noNumber = end == tt->value.c_str();
            warn("zero-interval", tt->line, {p.name}, {tt->key},
                 p.name + ": " + entryText(*tt) +
                     (noNumber ? " is no number and reads as 0" : " reads as " + secondsText(double(v))) +
                     (*end == ',' ? " (a number is read only up to a comma)" : "") +
                     ": the part can never move");
        } else if (p.binding) {
            // No interval entry is in force, so the key to add is built from the stem of the
            // HotKey entry, and the warning points at that line. An entry from inForce() has a key
            // that could be split, so the result is read unchecked.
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
             p.name + ": " + entryText(*tt) + " reads as " + secondsText(double(read)) +
                 ": the plug-in reads the number " + "and ignores \"" + shown(end) + "\" after it" +
                 (*end == ',' ? " (a number is read only up to a comma; write a point)" : ""));
    }

    // A step interval is the time between two of the 99 steps, not the run.
    void implausibleRun(const PartView& p, const FileEntry* tt, float v)
    {
        // An interval of 0.02 s gives a run of 1.98 s, which passes. The limits of 60 s and 1/30 s
        // accept intervals from about 0.000337 s to 0.606 s.
        const double run = 99.0 * double(v);
        const std::string what = p.name + ": " + (tt ? entryText(*tt) : "the interval") +
                                 " is the time between two of the 99 steps, so a full run takes " +
                                 secondsText(run) + " s";
        // The interval that would make the whole run last `v` seconds. For 1 it is 1 / 99, printed
        // as 0.0101, while the run as set takes 99 s, which the message rounds to 1.7 min.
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

    // Code 0 in a binding means that the plug-in bound the part but knew no key by that name.
    // Working from the binding rather than the text spares this check a key list of its own.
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

    // Gives at most one warning per part, tested in this order: no binding to modify, names that
    // are unknown, a name counted twice.
    void checkModifiers(std::size_t part)
    {
        const PartView& p = r_.parts[part];
        const FileEntry* mk = inForce(part, SetupField::HotKeyModifiers);
        if (mk == nullptr || mk->value.empty())
            return;
        if (!p.binding) {
            const std::string key = setupKey(splitSetupKey(mk->key)->stem, SetupField::HotKey);
            warn("modifiers-without-key", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + " but no " + key + " is applied: the part is not bound");
            return;
        }
        // The plug-in splits the text at "+" (blanks are gone by now) and
        // adds the bits of every name it knows, once per mention.
        std::vector<std::string> unknown;
        // Gathered with OR, so each bit counts once however often its name occurs, while the
        // plug-in adds. A name worth 1 given twice leaves 1 here and 2 in the binding's flags, and
        // that difference shows the doubled name below.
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
                     (tab ? std::string(" (the tab is kept as part of the name: ") + kTabKept + ")"
                          : std::string()) +
                     bound);
        else if (p.binding->flags != named)
            warn("unknown-modifier", mk->line, {p.name}, {mk->key},
                 p.name + ": " + entryText(*mk) + ": a name given twice is added twice, so the flags are " +
                     modifierText(p.binding->flags) + ", not " + modifierText(named) + bound);
    }

    // Groups parts by key code and flags together, so one key with different modifiers makes
    // separate bindings.
    void checkSharedBindings()
    {
        std::map<std::pair<int, XPLMKeyFlags>, std::vector<std::size_t>> byKey;
        // Code 0 is left out: parts with unknown key names would otherwise seem to share a key,
        // though checkKeyName() already reports each of them.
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
                // The endings are tested in the order findApplied() matched them, which leaves the
                // entry outside a section for the last branch. For a bad key only one hint is
                // given: a tab comes before a lost blank, and that before the nearest name.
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
                const std::size_t later = std::min(entries_.size(), kEntryTableSize) - (*failing_ + 1);
                // With 10 entries, all within the table, and the failing one at index 3, 10 - 4 =
                // 6 are left. Entries past the table are not counted here, as the warning below
                // covers them. The entry after the failing one may be read only when something is
                // left.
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
        // Entries after the failing one are searched too: they are not applied, but they still
        // show which stems the file uses.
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

    CheckReport& r_;
    std::vector<Entry> entries_;
    std::size_t applied_ = 0;
    // Index into entries_ of the entry the plug-in stopped at. It is empty both without an error
    // and when no entry fits the log; r_.parseError tells the two apart.
    std::optional<std::size_t> failing_;
    std::string detail_;
};

}  // namespace

// The Checker lasts only for this call, so its pointers into `entries` stay valid. Warnings are
// appended, so a second call on the same report would add them again.
void entryWarnings(CheckReport& report, const std::vector<FileEntry>& entries,
                   const std::map<std::string, std::size_t>& stems)
{
    Checker(report, entries, stems).run();
}

}  // namespace zsim
