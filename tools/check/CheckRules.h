// The rules over a setup file's entries (entryWarnings), one checker in
// three files: what the plug-in applied and what it did not
// (CheckRules.cpp), the step intervals (CheckIntervals.cpp) and the hotkeys
// (CheckHotkeys.cpp). This header is theirs alone.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/check/CheckSteps.h"

namespace zsim {

// "a", "a and b", "a, b and c".
std::string joinNames(const std::vector<std::string>& names);

// The file's entries, each with what it sets as far as the plug-in says.
struct CheckedEntry {
    const FileEntry* file;
    std::optional<SetupKey> key;
    std::optional<std::size_t> part;
};

class EntryChecker {
public:
    EntryChecker(CheckReport& report, const std::vector<FileEntry>& entries,
                 const std::vector<RawPiece>& pieces, const std::map<std::string, std::size_t>& stems);

    void run();

private:
    // What the plug-in applied (CheckRules.cpp).
    void findApplied();
    const FileEntry* inForce(std::size_t part, SetupField field) const;
    const std::string& name(std::size_t part) const { return r_.parts[part].name; }
    std::optional<std::size_t> partOfStem(const std::string& stem) const;
    std::string meantFor(const std::string& key, int around) const;
    void warn(const char* kind, int line, std::vector<std::string> parts, std::vector<std::string> keys,
              const std::string& message);
    std::vector<std::string> partNames(const CheckedEntry& e) const;
    std::string partPrefix(const CheckedEntry& e) const { return e.part ? name(*e.part) + ": " : ""; }
    void checkUnapplied();
    std::string missingBlankHint(const std::string& key) const;
    std::string nearestKeyHint(const std::string& key) const;
    void checkSkipped();
    void checkAnyMoves();

    // The step intervals (CheckIntervals.cpp).
    void checkInterval(std::size_t part);
    void ignoredText(const PartView& p, const FileEntry* tt);
    void implausibleRun(const PartView& p, const FileEntry* tt, float v);

    // The hotkeys (CheckHotkeys.cpp).
    void checkKeyName(std::size_t part);
    void checkModifiers(std::size_t part);
    void checkSharedBindings();
    std::string keyNameHint(const FileEntry& hk) const;

    CheckReport& r_;
    const std::vector<RawPiece>& pieces_;
    const std::map<std::string, std::size_t>& stems_;
    std::vector<SkippedSetting> skipped_;
    std::vector<CheckedEntry> entries_;
    std::size_t applied_ = 0;
    std::optional<std::size_t> failing_;
    std::string detail_;
};

}  // namespace zsim
