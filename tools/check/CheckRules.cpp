#include "tools/check/CheckRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "tools/session/Suggest.h"

namespace zsim {

namespace {

bool isCommentLine(const std::string& seen)
{
    return seen.find(';') != std::string::npos;
}

}  // namespace

std::string joinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

EntryChecker::EntryChecker(CheckReport& report, const std::vector<FileEntry>& entries,
                           const std::vector<RawPiece>& pieces,
                           const std::map<std::string, std::size_t>& stems)
    : r_(report), pieces_(pieces), stems_(stems), skipped_(settingsWithoutEquals(pieces))
{
    for (const FileEntry& f : entries) {
        CheckedEntry e{&f, splitSetupKey(f.key), std::nullopt};
        if (e.key)
            e.part = partOfStem(e.key->stem);
        entries_.push_back(e);
    }
    findApplied();
}

void EntryChecker::run()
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

// Entries from the failing one on, and past the plug-in's table, are
// never applied. The failing one is the first the plug-in's detail line
// names: every entry before it passed, so none of them can match.
void EntryChecker::findApplied()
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
const FileEntry* EntryChecker::inForce(std::size_t part, SetupField field) const
{
    const FileEntry* found = nullptr;
    for (std::size_t i = 0; i < applied_; ++i)
        if (entries_[i].part == part && entries_[i].key->field == field)
            found = entries_[i].file;
    return found;
}

std::optional<std::size_t> EntryChecker::partOfStem(const std::string& stem) const
{
    if (auto it = stems_.find(stem); it != stems_.end() && it->second < r_.parts.size())
        return it->second;
    return std::nullopt;
}

// The line nearest `around` that was meant to set `key` and does not:
// one with no "=", one the plug-in stops before or never reaches, the
// one it stops at when its key is a slip of this one, or a setting a
// ";" turns into a comment. As " (line 4 ...)", or "" for none.
std::string EntryChecker::meantFor(const std::string& key, int around) const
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
            else if (endsWith(detail_, kInvalidField) && editDistance(f.key, key) <= slipEdits(f.key))
                found.push_back(
                    {f.line, "was meant to give it, as " + shown(f.key) + ", which is none of the settings"});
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

void EntryChecker::warn(const char* kind, int line, std::vector<std::string> parts,
                        std::vector<std::string> keys, const std::string& message)
{
    r_.warnings.push_back({kind, line, std::move(parts), std::move(keys), message});
}

std::vector<std::string> EntryChecker::partNames(const CheckedEntry& e) const
{
    return e.part ? std::vector<std::string>{name(*e.part)} : std::vector<std::string>{};
}

void EntryChecker::checkUnapplied()
{
    if (r_.parseError) {
        if (!failing_) {
            warn("parse-error", 0, {}, {},
                 "the plug-in stopped at an entry it names as \"" + detail_ +
                     "\"; nothing from there on is applied");
        } else {
            const CheckedEntry& e = entries_[*failing_];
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
             "the file has " + std::to_string(entries_.size()) + " entries and the plug-in reads the first " +
                 std::to_string(kEntryTableSize) + ": the " + std::to_string(beyond) +
                 (beyond == 1 ? " entry from this line on is ignored"
                              : " entries from this line on are ignored"));
    }
}

// A key one character short of a setting the file names elsewhere lost
// it as the character before the "=".
std::string EntryChecker::missingBlankHint(const std::string& key) const
{
    for (const CheckedEntry& e : entries_) {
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
std::string EntryChecker::nearestKeyHint(const std::string& key) const
{
    std::vector<std::string> known;
    for (const CheckedEntry& e : entries_)
        if (e.part && e.key)
            for (SetupField field :
                 {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers})
                known.push_back(setupKey(e.key->stem, field));
    const std::optional<std::string> nearest = nearestName(key, known, slipEdits(key));
    return nearest ? " (did you mean " + *nearest + "?)" : "";
}

// A setting on a line with no "=", which the plug-in skips whole.
void EntryChecker::checkSkipped()
{
    for (const SkippedSetting& s : skipped_) {
        // Every known key has a stem; the plug-in may still take none.
        const std::optional<std::size_t> part = partOfStem(splitSetupKey(s.key)->stem);
        const std::string named = part.has_value() ? name(part.value()) : std::string();
        warn("missing-equals", s.line,
             named.empty() ? std::vector<std::string>{} : std::vector<std::string>{named}, {s.key},
             (named.empty() ? std::string() : named + ": ") + "\"" + shown(s.text) +
                 "\" has no \"=\", so the plug-in skips the line and sets nothing (write " + s.key + " = " +
                 (s.value.empty() ? std::string("and its value") : shown(s.value)) + ")");
    }
}

// A file the plug-in reads that leaves every part standing: nothing in
// it, nothing applied, or no step interval given. A part's own finding
// that it can never move says it already, and for that part alone.
void EntryChecker::checkAnyMoves()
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

void entryWarnings(CheckReport& report, const std::vector<FileEntry>& entries,
                   const std::vector<RawPiece>& pieces, const std::map<std::string, std::size_t>& stems)
{
    EntryChecker(report, entries, pieces, stems).run();
}

}  // namespace zsim
