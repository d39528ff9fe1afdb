// A setup file as the plug-in's own first pass reads it, and which part
// each of its keys sets, as the plug-in itself answers.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "items/ZLV_Parts.def"
#include "setup/ZLV_SetupSource.h"
#include "tools/session/ExitStatus.h"

namespace zsim {

// A setup file opened as start-up opens it (a regular file only, its first
// mebibyte, its encoding decoded), and closed when this goes.
class OpenedSetupFile {
public:
    explicit OpenedSetupFile(const std::string& path);
    ~OpenedSetupFile();
    OpenedSetupFile(const OpenedSetupFile&) = delete;
    OpenedSetupFile& operator=(const OpenedSetupFile&) = delete;

    bool isOpen() const { return open_; }
    ZLV_SetupSource* source() { return source_.get(); }

private:
    std::unique_ptr<ZLV_SetupSource> source_;  // some 64 KiB: on the heap
    bool open_;
};

// Rows of the plug-in's entry table; entries past it are read and ignored.
constexpr std::size_t kEntryTableSize = ZLV_ENTRY_LIMIT;

struct FileEntry {
    int line = 0;                     // the line it stands on, from 1
    std::size_t row = 0;              // its row in the plug-in's entry table, if below kEntryTableSize
    std::string section, key, value;  // upper case, blanks removed, as the plug-in keeps them
};

// Every key line of the file as an entry, in file order, read by the
// plug-in's first pass; nullopt when the file cannot be opened.
std::optional<std::vector<FileEntry>> readSetupEntries(const std::string& path);

enum class SetupField { TransitTime, HotKey, HotKeyModifiers };

struct SetupKey {
    std::string stem;
    SetupField field;
};

// A key taken apart at its suffix; nullopt for a key with none of the three.
std::optional<SetupKey> splitSetupKey(const std::string& key);
std::string setupKey(const std::string& stem, SetupField field);

// Which part (by index) each stem names. The plug-in is started with a file
// that binds every stem's HOTKEY to a key of its own; the description of the
// binding that comes up on that key is the part's index. Stems the plug-in
// does not take are left out. As runStarted, kExitOk or why not, with the
// reason in `error`.
ExitStatus partsOfStems(const std::string& plugin, const std::vector<std::string>& stems,
                        std::map<std::string, std::size_t>& parts, std::string& error);

}  // namespace zsim
