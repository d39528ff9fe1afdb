/*
 * Reads a setup file into entries with the plug-in's own reader, splits keys into stem and field
 * and joins them again, and finds by trial runs of the plug-in which part a stem sets. Splitting
 * and joining share one suffix table, so the two stay in step. The trial runs use the joined keys
 * twice: to write the probe file, and to recognise in the log the keys the plug-in refused.
 */
#include "tools/check/SetupKeys.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tools/script/KeyNames.h"
#include "tools/session/Session.h"
#include "tools/script/Report.h"
#include "setup/ZLV_LogTexts.h"
#include "setup/ZLV_SetupEntries.h"

namespace zsim {

namespace {

struct Suffix {
    const char* text;
    SetupField field;
};

// The longest first: "HOTKEYMODIFIERS" also ends in no other suffix, but
// "HOTKEY" would match the front of it.
const Suffix kSuffixes[] = {
    {ZLV_KEY_HOTKEYMODIFIERS, SetupField::HotKeyModifiers},
    {ZLV_KEY_TRANSITTIME, SetupField::TransitTime},
    {ZLV_KEY_HOTKEY, SetupField::HotKey},
};

// A stem longer than this names no part; its probe line could pass the
// 255 characters the line reader takes.
constexpr std::size_t kLongestStem = 64;

}  // namespace

// The class declares source_ ahead of open_, and members are built in that order; the other way
// round, opening would use source_ before it exists.
OpenedSetupFile::OpenedSetupFile(const std::string& path)
    : source_(std::make_unique<ZLV_SetupSource>()), open_(ZLV_OpenSetupSource(source_.get(), path.c_str()))
{}

OpenedSetupFile::~OpenedSetupFile()
{
    if (open_)
        ZLV_CloseSetupSource(source_.get());
}

std::optional<std::vector<FileEntry>> readSetupEntries(const std::string& path)
{
    OpenedSetupFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    ZLV_SetupReader reader;
    ZLV_StartSetupReader(&reader, file.source());
    std::vector<FileEntry> entries;
    SetupEntry entry;
    int line = 0;
    while (ZLV_NextSetupEntry(&reader, &entry, &line)) {
        FileEntry e;
        e.line = line;
        // Counts on past kEntryTableSize, so a row at or above it marks an entry the plug-in
        // ignores.
        e.row = entries.size();
        e.section = entry.Section;
        e.key = entry.Key;
        e.value = entry.Value;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<SetupKey> splitSetupKey(const std::string& key)
{
    for (const Suffix& s : kSuffixes) {
        const std::string suffix = s.text;
        // Strictly longer, so a bare suffix is no key and a stem is never empty.
        // TAILSTAIRSTRANSITTIME, 21 characters less the 11 of TRANSITTIME, leaves TAILSTAIRS.
        if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            return SetupKey{key.substr(0, key.size() - suffix.size()), s.field};
    }
    return std::nullopt;
}

std::string setupKey(const std::string& stem, SetupField field)
{
    for (const Suffix& s : kSuffixes)
        if (s.field == field)
            return stem + s.text;
    return stem;
}

ExitStatus partsOfStems(const std::string& plugin, const std::vector<std::string>& stems,
                        std::map<std::string, std::size_t>& parts, std::string& error)
{
    const std::vector<std::string> keys = keyNameList();
    std::vector<std::string> asked;
    // One key name goes to each stem, so the cap on `asked` keeps keys[i] in range below. Stems
    // already in `parts` are not probed again.
    for (const std::string& s : stems)
        if (!s.empty() && s.size() <= kLongestStem && parts.count(s) == 0 &&
            std::find(asked.begin(), asked.end(), s) == asked.end() && asked.size() < keys.size())
            asked.push_back(s);

    // The plug-in stops at the first key it does not take, having applied
    // those before it; the next probe goes on after that one.
    while (!asked.empty()) {
        std::string file = "[CONFIG]\n";
        for (std::size_t i = 0; i < asked.size(); ++i)
            file += setupKey(asked[i], SetupField::HotKey) + " = " + keys[i] + "\n";
        std::vector<std::string> faults;
        // Left at asked.size(), it means that no stem was refused.
        std::size_t stoppedAt = asked.size();
        const ExitStatus ran = runStarted(
            plugin, file,
            [&](Host& host, XPLMPluginID id) {
                const std::vector<PartView> seen = partsOf(host, id);
                for (std::size_t part = 0; part < seen.size(); ++part) {
                    if (!seen[part].binding)
                        continue;
                    const std::string name = keyName(seen[part].binding->key);
                    for (std::size_t i = 0; i < asked.size(); ++i)
                        if (keys[i] == name)
                            parts[asked[i]] = part;
                }
                const std::vector<std::string> log = host.log().lines();
                // A refusal is matched as a whole line, and the lowest index wins.
                for (const std::string& line : log)
                    for (std::size_t i = 0; i < asked.size(); ++i)
                        if (line == setupKey(asked[i], SetupField::HotKey) + ZLV_LOG_INVALID_FIELD)
                            stoppedAt = std::min(stoppedAt, i);
            },
            faults, error);
        if (ran != kExitOk)
            return ran;
        if (stoppedAt == asked.size())
            break;
        // With A, B and C asked and B refused, stoppedAt is 1: A and B go, and C is probed next on
        // keys[0]. At least one stem goes each round, so the loop ends.
        asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(stoppedAt) + 1);
    }
    return kExitOk;
}

}  // namespace zsim
