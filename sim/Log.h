// The host's log: every text a plug-in hands to XPLMDebugString, appended
// unchanged, kept in memory and written through to Log.txt.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zsim {

class Log {
public:
    // Writes through to the file as well; an empty path keeps it in memory only.
    void openFile(const std::filesystem::path& path);
    void append(const std::string& text);
    // A line of the host's own, marked so it never passes for a plug-in's.
    void note(const std::string& text);

    // Whether Log.txt could not be opened, or a write to it failed.
    bool fileFailed() const { return fileFailed_; }

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }
    // Complete and trailing lines written since the offset, without their "\n".
    std::vector<std::string> linesSince(std::size_t offset) const;
    std::vector<std::string> lines() const { return linesSince(0); }

private:
    std::string text_;
    std::ofstream file_;
    bool fileFailed_ = false;
};

}  // namespace zsim
