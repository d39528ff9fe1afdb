// The aircraft's scan (scanAircraft), in three files: the files found,
// opened and streamed (AircraftFiles.cpp), an object's OBJ8 lines read
// for names (AircraftObjects.cpp), and the scan that walks them, reads the
// .acf and keeps what is named (AircraftScan.cpp). This header is theirs
// alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/ZLV_SetupSource.h"
#include "tools/aircraft/Aircraft.h"

namespace zsim::scanning {

namespace fs = std::filesystem;

// Lines alike (the same name, form and values) kept from one file, with
// their line numbers; the rest are only counted, on the last one kept (the
// report shows 20 of a kind in a file in any case).
constexpr long kAlikeKept = 1000;
// The names kept from one file, and the keys of a keyframe block: no real
// object comes near either; a file past them is read no further.
constexpr std::size_t kNamesKept = 10000;
constexpr std::size_t kKeysKept = 4096;

std::string lowered(std::string s);

// A file's lines, through one buffer, each cut at kLongestLine and without
// its line end (LF, CR LF or a lone CR at the end of the file's line). No
// more is read than the file's size when it was opened, so a file that
// grows while read still ends; a file of size 0 (as /proc's are) is read
// once, for a byte, so that one that cannot be read says so.
class LineStream {
public:
    LineStream(ZLV_FileHandle file, std::uintmax_t size, std::uintmax_t& bytes);

    // False at the end of the file, or when a read fails (then failed()).
    bool next(std::string& line);
    bool failed() const { return failed_; }

private:
    bool fill();

    ZLV_FileHandle file_;
    std::uintmax_t& bytes_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::uintmax_t left_;
    bool probe_;
    bool done_ = false, failed_ = false;
};

class OpenFile {
public:
    explicit OpenFile(const fs::path& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ZLV_FileHandle handle() const { return file_; }
    std::uintmax_t size() const { return size_; }

private:
    ZLV_FileHandle file_;
    std::uintmax_t size_ = 0;
};

// Why a file could not be opened, as the setup file's copy says it.
std::string whyNotOpened(const fs::path& path);

// The progress line, on a terminal only, once reading has taken a second.
class Progress {
public:
    explicit Progress(std::ostream* out) : out_(out), start_(Clock::now()) {}
    ~Progress();
    void tick(std::size_t file, std::size_t files, std::uintmax_t bytes);

private:
    using Clock = std::chrono::steady_clock;
    std::ostream* out_;
    Clock::time_point start_, last_;
    bool shown_ = false;
    std::size_t width_ = 0;
};

// What an aircraft's files name under the prefix, gathered file by file.
class Scanner {
public:
    Scanner(AircraftScan& scan, std::string prefix, std::ostream* progress)
        : scan_(scan), prefix_(std::move(prefix)), lowPrefix_(lowered(prefix_)), progress_(progress)
    {}

    // An object (AircraftObjects.cpp) and an .acf (AircraftScan.cpp), each
    // read to its end or to the first reason to stop.
    void readObject(const fs::path& path, const std::string& name, std::size_t index, std::size_t count);
    void readAcf(const fs::path& path, const std::string& name, std::size_t index, std::size_t count);

    Progress& progress() { return progress_; }

private:
    // An open keyframe block of ours: its keys gather until its end.
    struct Block {
        bool open = false;
        NameReference ref;
    };
    void close(Block& block);

    // A name kept, unless kAlikeKept lines alike are kept already: then it
    // is counted on the last of them.
    void keep(NameReference r);
    void unread(const std::string& name, bool unreadable, const std::string& why);
    void objectLine(const std::string& name, long number, const std::string& line, Block& block);
    void add(const std::string& file, long line, std::string_view name, NameUse use, std::string_view form,
             std::vector<double> values);

    struct Alike {
        long kept = 0;
        std::size_t last = 0;  // in scan_.references
    };

    AircraftScan& scan_;
    std::map<std::string, Alike> alike_;  // of the file in hand
    bool full_ = false;                   // it names more than kNamesKept

    std::string prefix_, lowPrefix_;
    Progress progress_;
};

std::string relativeName(const fs::path& path, const fs::path& folder);
// Every file below `folder`, without following links to folders (which
// may lead back up); a folder that cannot be listed is said so.
void listFiles(const fs::path& folder, const fs::path& top, std::vector<fs::path>& files, AircraftScan& scan);

}  // namespace zsim::scanning
