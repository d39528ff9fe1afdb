// The aircraft's files found, opened and streamed a line at a time, and
// the progress line while they are read.
#include "tools/aircraft/AircraftScanning.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zsim::scanning {

namespace {

// No line that matters comes near this; a longer one is read up to here
// and the rest of it skipped.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char above 0x7f may be.
std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file of size 0 is probed: with no bytes expected, one read is still made, to tell an empty
// file from one that cannot be read.
LineStream::LineStream(ZLV_FileHandle file, std::uintmax_t size, std::uintmax_t& bytes)
    : file_(file), bytes_(bytes), buffer_(kChunk), left_(size), probe_(size == 0)
{}

// False at the end of the file, or when a read fails (then failed()).
bool LineStream::next(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        // The buffer is refilled only once it is used up, so a line may span several chunks. At
        // the end, a last line without a newline is still returned, and the call after it gives
        // false.
        if (at_ == end_ && !fill())
            return any || !line.empty();
        any = true;
        const char* from = buffer_.data() + at_;
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
        const std::size_t length = newline ? std::size_t(newline - from) : end_ - at_;
        // Bytes past the limit are dropped but still consumed: of a 5000-byte line the first 4096
        // are kept, and the next call starts at the following line.
        if (line.size() < kLongestLine)
            line.append(from, std::min(length, kLongestLine - line.size()));
        at_ += length;
        if (newline) {
            ++at_;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
    }
}

bool LineStream::fill()
{
    // left_ counts down from the size given at the start, so a file that grows while it is read is
    // not followed past that size.
    if (done_ || (left_ == 0 && !probe_))
        return false;
    const std::size_t want = probe_ ? 1 : static_cast<std::size_t>(std::min<std::uintmax_t>(left_, kChunk));
    const int got = ZLV_ReadFile(file_, buffer_.data(), static_cast<int>(want));
    // A probe ends the stream whatever it reads; only a negative result marks a failure, while 0
    // is a plain end, as when the file has shrunk.
    if (got <= 0 || probe_) {
        failed_ = got < 0;
        done_ = true;
        return false;
    }
    left_ -= std::uintmax_t(got);
    bytes_ += std::uintmax_t(got);
    at_ = 0;
    end_ = std::size_t(got);
    return true;
}

OpenFile::OpenFile(const fs::path& path) : file_(ZLV_OpenRegularFile(path.u8string().c_str()))
{
    std::error_code ec;
    if (file_ != ZLV_NoFile)
        size_ = fs::file_size(path, ec);
    if (ec)
        size_ = 0;
}

OpenFile::~OpenFile()
{
    if (file_ != ZLV_NoFile)
        ZLV_CloseFile(file_);
}

std::string whyNotOpened(const fs::path& path)
{
    std::error_code ec;
    // status follows links, so a link whose target is gone counts as not existing here, although
    // the folder lists it.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        return "cannot be read (a link to nothing?)";
    if (!fs::is_regular_file(status))
        return "is not a regular file (a FIFO or a device, say): not read";
    return "cannot be read";
}

// Blanks out the progress line, so that what is written next starts on a clean one.
Progress::~Progress()
{
    if (shown_)
        *out_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
}

void Progress::tick(std::size_t file, std::size_t files, std::uintmax_t bytes)
{
    if (out_ == nullptr)
        return;
    const Clock::time_point now = Clock::now();
    // Nothing shows in the first second, and after that at most one update every 200 ms, so short
    // scans stay silent.
    if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(200)))
        return;
    last_ = now;
    shown_ = true;
    const std::string text = "zelvane-sim check: reading the aircraft: file " + std::to_string(file) +
                             " of " + std::to_string(files) + ", " + std::to_string(bytes / (1024 * 1024)) +
                             " MiB";
    // The width only grows, so the padding covers a longer earlier text and the subtraction below
    // cannot go under zero.
    width_ = std::max(width_, text.size());
    *out_ << "\r" << text << std::string(width_ - text.size(), ' ') << std::flush;
}

// Worked out from the path texts alone, without asking the file system; the result has "/" between
// its parts on every platform.
std::string relativeName(const fs::path& path, const fs::path& folder)
{
    return path.lexically_relative(folder).generic_u8string();
}

// Adds to `files` in the order the folders list them, a folder's own files before those of its
// subfolders. A folder that cannot be read goes to scan.unread and the rest of the walk continues.
void listFiles(const fs::path& folder, const fs::path& top, std::vector<fs::path>& files, AircraftScan& scan)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        scan.unread.push_back({relativeName(folder, top) + "/", "is a folder that cannot be read", true});
        return;
    }
    std::vector<fs::path> folders;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code kind;
        // is_directory follows links, so a linked folder matches neither branch and is skipped,
        // which keeps a link to a parent from recursing forever. A link to a file is kept.
        if (it->is_directory(kind) && !it->is_symlink(kind))
            folders.push_back(it->path());
        else if (!it->is_directory(kind))
            files.push_back(it->path());
    }
    // A failed increment also makes `it` equal `end`, so the loop can stop without reaching its
    // own check; the error is therefore looked at here. Entries found before it are kept.
    if (ec)
        scan.unread.push_back(
            {relativeName(folder, top) + "/", "is a folder that cannot be read to its end", true});
    for (const fs::path& f : folders)
        listFiles(f, top, files, scan);
}

}  // namespace zsim::scanning
