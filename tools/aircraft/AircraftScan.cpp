// The aircraft's files read for the plug-in's names: every .obj below the
// folder as X-Plane's OBJ8 text, every .acf in it as plain text. Real
// aircraft hold thousands of objects of tens of megabytes, so each file is
// streamed through one buffer, a line at a time, and never held whole.
#include "tools/aircraft/Aircraft.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "setup/ZLV_SetupSource.h"
#include "tools/aircraft/DecimalText.h"

namespace zsim {

namespace fs = std::filesystem;

namespace {

// No line that matters comes near this; a longer one is read up to here
// and the rest of it skipped.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kChunk = 64 * 1024;
// Lines alike (the same name, form and values) kept from one file, with
// their line numbers; the rest are only counted, on the last one kept (the
// report shows 20 of a kind in a file in any case).
constexpr long kAlikeKept = 1000;
// The names kept from one file, and the keys of a keyframe block: no real
// object comes near either; a file past them is read no further.
constexpr std::size_t kNamesKept = 10000;
constexpr std::size_t kKeysKept = 4096;

std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file's lines, through one buffer, each cut at kLongestLine and without
// its line end (LF, CR LF or a lone CR at the end of the file's line). No
// more is read than the file's size when it was opened, so a file that
// grows while read still ends; a file of size 0 (as /proc's are) is read
// once, for a byte, so that one that cannot be read says so.
class LineStream {
public:
    LineStream(ZLV_FileHandle file, std::uintmax_t size, std::uintmax_t& bytes)
        : file_(file), bytes_(bytes), buffer_(kChunk), left_(size), probe_(size == 0)
    {}

    // False at the end of the file, or when a read fails (then failed()).
    bool next(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (at_ == end_ && !fill())
                return any || !line.empty();
            any = true;
            const char* from = buffer_.data() + at_;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
            const std::size_t length = newline ? std::size_t(newline - from) : end_ - at_;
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
    bool failed() const { return failed_; }

private:
    bool fill()
    {
        if (done_ || (left_ == 0 && !probe_))
            return false;
        const std::size_t want =
            probe_ ? 1 : static_cast<std::size_t>(std::min<std::uintmax_t>(left_, kChunk));
        const int got = ZLV_ReadFile(file_, buffer_.data(), static_cast<int>(want));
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
    explicit OpenFile(const fs::path& path) : file_(ZLV_OpenRegularFile(path.u8string().c_str()))
    {
        std::error_code ec;
        if (file_ != ZLV_NoFile)
            size_ = fs::file_size(path, ec);
        if (ec)
            size_ = 0;
    }
    ~OpenFile()
    {
        if (file_ != ZLV_NoFile)
            ZLV_CloseFile(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ZLV_FileHandle handle() const { return file_; }
    std::uintmax_t size() const { return size_; }

private:
    ZLV_FileHandle file_;
    std::uintmax_t size_ = 0;
};

// Why a file could not be opened, as the setup file's copy says it.
std::string whyNotOpened(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        return "cannot be read (a link to nothing?)";
    if (!fs::is_regular_file(status))
        return "is not a regular file (a FIFO or a device, say): not read";
    return "cannot be read";
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t from = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > from)
            out.push_back(line.substr(from, i - from));
    }
    return out;
}

std::optional<double> numberIn(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    return decimalFromText(text);
}

bool startsWith(std::string_view s, std::string_view head)
{
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

// Under the prefix in any case: the simulator's names are case-sensitive,
// so a name in the wrong case is one of ours misspelt, not someone else's.
bool underPrefix(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// An animation line: where its keyed values and its dataref stand among
// its words (the first word is 1). A line with fewer words is not of this
// form (ANIM_rotate with five numbers is a fixed turn, naming no dataref).
struct AnimForm {
    const char* word;
    NameUse use;
    std::size_t count;       // words after the first
    std::size_t firstValue;  // 0: none
    std::size_t values;
    std::size_t dataref;
};

const AnimForm kAnimForms[] = {
    {"ANIM_rotate", NameUse::Animation, 8, 6, 2, 8},
    {"ANIM_trans", NameUse::Animation, 9, 7, 2, 9},
    {"ANIM_show", NameUse::Shown, 3, 1, 2, 3},
    {"ANIM_hide", NameUse::Shown, 3, 1, 2, 3},
    {"ANIM_rotate_begin", NameUse::Animation, 4, 0, 0, 4},
    {"ANIM_trans_begin", NameUse::Animation, 1, 0, 0, 1},
};

// Manipulators that name a command, and those that write a dataref; every
// other ATTR_manip_ names nothing of ours (wheel, noop, none) or is not
// known here.
const char* const kCommandManipulators[] = {
    "ATTR_manip_command",
    "ATTR_manip_command_knob",
    "ATTR_manip_command_switch_up_down",
    "ATTR_manip_command_switch_left_right",
    "ATTR_manip_command_axis",
    "ATTR_manip_command_knob2",
    "ATTR_manip_command_switch_up_down2",
    "ATTR_manip_command_switch_left_right2",
};
const char* const kDatarefManipulators[] = {
    "ATTR_manip_toggle",
    "ATTR_manip_push",
    "ATTR_manip_radio",
    "ATTR_manip_drag_axis",
    "ATTR_manip_drag_axis_pix",
    "ATTR_manip_drag_xy",
    "ATTR_manip_delta",
    "ATTR_manip_wrap",
    "ATTR_manip_axis_knob",
    "ATTR_manip_axis_switch_up_down",
    "ATTR_manip_axis_switch_left_right",
    "ATTR_manip_drag_rotate",
};

template <std::size_t N>
bool among(std::string_view word, const char* const (&list)[N])
{
    return std::find_if(std::begin(list), std::end(list), [&](const char* w) { return word == w; }) !=
           std::end(list);
}

// The progress line, on a terminal only, once reading has taken a second.
class Progress {
public:
    explicit Progress(std::ostream* out) : out_(out), start_(Clock::now()) {}
    ~Progress()
    {
        if (shown_)
            *out_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    }
    void tick(std::size_t file, std::size_t files, std::uintmax_t bytes)
    {
        if (out_ == nullptr)
            return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) ||
            (shown_ && now - last_ < std::chrono::milliseconds(200)))
            return;
        last_ = now;
        shown_ = true;
        const std::string text = "zelvane-sim check: reading the aircraft: file " + std::to_string(file) +
                                 " of " + std::to_string(files) + ", " +
                                 std::to_string(bytes / (1024 * 1024)) + " MiB";
        width_ = std::max(width_, text.size());
        *out_ << "\r" << text << std::string(width_ - text.size(), ' ') << std::flush;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream* out_;
    Clock::time_point start_, last_;
    bool shown_ = false;
    std::size_t width_ = 0;
};

class Scanner {
public:
    Scanner(AircraftScan& scan, std::string prefix, std::ostream* progress)
        : scan_(scan), prefix_(std::move(prefix)), lowPrefix_(lowered(prefix_)), progress_(progress)
    {}

    void readObject(const fs::path& path, const std::string& name, std::size_t index, std::size_t count)
    {
        OpenFile file(path);
        if (file.handle() == ZLV_NoFile) {
            scan_.unread.push_back({name, whyNotOpened(path), true});
            return;
        }
        LineStream lines(file.handle(), file.size(), scan_.bytes);
        std::string line;
        long number = 0;
        alike_.clear();
        full_ = false;
        // X-Plane reads an object only after "I" or "A", "800", "OBJ".
        const char* const header[] = {nullptr, "800", "OBJ"};
        for (const char* expected : header) {
            if (!lines.next(line)) {
                if (lines.failed())
                    unread(name, true, "cannot be read");
                else
                    unread(name, false, "ends before the OBJ8 header (I or A, 800, OBJ): not read");
                return;
            }
            ++number;
            const std::vector<std::string_view> w = words(line);
            const bool good = line.find('\0') == std::string::npos && !w.empty() &&
                              (expected ? w[0] == expected : (w[0] == "I" || w[0] == "A"));
            if (!good) {
                unread(name, false,
                       looksBinary(line)
                           ? "is not text (a binary file?): not read"
                           : "is not an OBJ8 object (its first lines are not I or A, 800, OBJ): not read");
                return;
            }
        }
        scan_.objects.push_back(name);
        Block block;
        while (lines.next(line)) {
            ++number;
            if (line.find('\0') != std::string::npos) {
                unread(name, false,
                       "holds a NUL byte at line " + std::to_string(number) + ": not text; read up to there");
                return;
            }
            objectLine(name, number, line, block);
            if (full_) {
                unread(name, false,
                       "names the plug-in's datarefs and commands more than " + std::to_string(kNamesKept) +
                           " times: read up to line " + std::to_string(number));
                return;
            }
            if ((number & 0xfff) == 0)
                progress_.tick(index, count, scan_.bytes);
        }
        if (lines.failed())
            unread(name, true, "cannot be read past line " + std::to_string(number));
        close(block);
    }

    void readAcf(const fs::path& path, const std::string& name, std::size_t index, std::size_t count)
    {
        OpenFile file(path);
        if (file.handle() == ZLV_NoFile) {
            scan_.unread.push_back({name, whyNotOpened(path), true});
            return;
        }
        scan_.acfFiles.push_back(name);
        LineStream lines(file.handle(), file.size(), scan_.bytes);
        std::string line, low;
        long number = 0;
        alike_.clear();
        full_ = false;
        while (lines.next(line) && !full_) {
            ++number;
            low.assign(line);
            for (char& c : low)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (std::size_t at = low.find(lowPrefix_); at != std::string::npos;
                 at = low.find(lowPrefix_, at + 1)) {
                std::size_t end = at + prefix_.size();
                while (end < line.size() &&
                       (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                    ++end;
                end = withIndex(line, end);
                NameReference r;
                r.file = name;
                r.line = number;
                r.name = line.substr(at, end - at);
                r.use = NameUse::AcfText;
                r.form = ".acf";
                keep(std::move(r));
            }
            if ((number & 0xfff) == 0)
                progress_.tick(index, count, scan_.bytes);
        }
        if (lines.failed())
            unread(name, true, "cannot be read past line " + std::to_string(number));
        else if (full_)
            unread(name, false,
                   "names the plug-in's datarefs and commands more than " + std::to_string(kNamesKept) +
                       " times: read up to line " + std::to_string(number));
    }

    Progress& progress() { return progress_; }

private:
    // An open keyframe block of ours: its keys gather until its end.
    struct Block {
        bool open = false;
        NameReference ref;
    };
    void close(Block& block)
    {
        if (block.open)
            keep(std::move(block.ref));
        block.open = false;
    }

    // A name kept, unless kAlikeKept lines alike are kept already: then it
    // is counted on the last of them.
    void keep(NameReference r)
    {
        std::string key = r.name + '\0' + r.form + '\0' + std::to_string(static_cast<int>(r.use));
        for (double v : r.values)
            key += '\0' + std::to_string(v);
        key += r.loop ? '\0' + std::to_string(*r.loop) : std::string();
        auto [it, made] = alike_.try_emplace(std::move(key), Alike{});
        if (it->second.kept == kAlikeKept) {
            ++scan_.references[it->second.last].alike;
            return;
        }
        if (made && alike_.size() > kNamesKept) {
            alike_.erase(it);
            full_ = true;
            return;
        }
        ++it->second.kept;
        it->second.last = scan_.references.size();
        scan_.references.push_back(std::move(r));
    }

    static std::size_t withIndex(const std::string& line, std::size_t end)
    {
        if (end < line.size() && line[end] == '[') {
            std::size_t close = end + 1;
            while (close < line.size() && std::isdigit(static_cast<unsigned char>(line[close])))
                ++close;
            if (close > end + 1 && close < line.size() && line[close] == ']')
                return close + 1;
        }
        return end;
    }

    static bool looksBinary(const std::string& line)
    {
        return std::any_of(line.begin(), line.end(), [](char c) {
            const unsigned char u = static_cast<unsigned char>(c);
            return u < 0x20 && u != '\t';
        });
    }

    void unread(const std::string& name, bool unreadable, const std::string& why)
    {
        scan_.unread.push_back({name, why, unreadable});
    }

    void objectLine(const std::string& name, long number, const std::string& line, Block& block)
    {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != 'A')
            return;
        const std::vector<std::string_view> w = words(line);
        const std::string_view head = w[0];
        if (startsWith(head, "ATTR_manip_")) {
            const bool fired = among(head, kCommandManipulators);
            if (!fired && !among(head, kDatarefManipulators))
                return;
            for (std::size_t i = 1; i < w.size(); ++i)
                if (underPrefix(w[i], prefix_))
                    add(name, number, w[i], fired ? NameUse::CommandFired : NameUse::DatarefWritten, head,
                        {});
            return;
        }
        if (head == "ANIM_rotate_key" || head == "ANIM_trans_key") {
            if (block.open && w.size() >= 2 && block.ref.values.size() < kKeysKept)
                if (const std::optional<double> v = numberIn(w[1]))
                    block.ref.values.push_back(*v);
            return;
        }
        if (head == "ANIM_keyframe_loop") {
            if (block.open && w.size() >= 2)
                block.ref.loop = numberIn(w[1]);
            return;
        }
        if (head == "ANIM_rotate_end" || head == "ANIM_trans_end") {
            close(block);
            return;
        }
        for (const AnimForm& f : kAnimForms) {
            if (head != f.word)
                continue;
            // A block left open is closed by the next; its keys end there.
            if (f.values == 0)
                close(block);
            if (w.size() < f.count + 1 || !underPrefix(w[f.dataref], prefix_))
                return;
            std::vector<double> values;
            for (std::size_t k = 0; k < f.values; ++k) {
                const std::optional<double> v = numberIn(w[f.firstValue + k]);
                if (!v)
                    return;
                values.push_back(*v);
            }
            if (f.values == 0) {
                block.ref = reference(name, number, w[f.dataref], f.use, head, {});
                block.open = true;
            } else {
                add(name, number, w[f.dataref], f.use, head, std::move(values));
            }
            return;
        }
    }

    static NameReference reference(const std::string& file, long line, std::string_view name, NameUse use,
                                   std::string_view form, std::vector<double> values)
    {
        NameReference r;
        r.file = file;
        r.line = line;
        // A control character in a name would drive the terminal it is
        // reported on.
        for (char c : name)
            r.name += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
        r.use = use;
        r.form = std::string(form);
        r.values = std::move(values);
        return r;
    }

    void add(const std::string& file, long line, std::string_view name, NameUse use, std::string_view form,
             std::vector<double> values)
    {
        keep(reference(file, line, name, use, form, std::move(values)));
    }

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

std::string relativeName(const fs::path& path, const fs::path& folder)
{
    return path.lexically_relative(folder).generic_u8string();
}

// Every file below `folder`, without following links to folders (which
// may lead back up); a folder that cannot be listed is said so.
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
        if (it->is_directory(kind) && !it->is_symlink(kind))
            folders.push_back(it->path());
        else if (!it->is_directory(kind))
            files.push_back(it->path());
    }
    if (ec)
        scan.unread.push_back(
            {relativeName(folder, top) + "/", "is a folder that cannot be read to its end", true});
    for (const fs::path& f : folders)
        listFiles(f, top, files, scan);
}

}  // namespace

AircraftScan scanAircraft(const std::string& folder, const std::string& prefix, std::ostream* progress)
{
    AircraftScan scan;
    scan.folder = folder;
    fs::path top = fs::u8path(folder).lexically_normal();
    if (top.filename().empty() && top.has_parent_path())
        top = top.parent_path();
    std::vector<fs::path> files;
    listFiles(top, top, files, scan);
    std::vector<std::pair<std::string, fs::path>> objects, acfs;
    for (const fs::path& f : files) {
        const std::string extension = lowered(f.extension().u8string());
        if (extension == ".obj")
            objects.emplace_back(relativeName(f, top), f);
        else if (extension == ".acf" && f.parent_path() == top)
            acfs.emplace_back(relativeName(f, top), f);
    }
    std::sort(objects.begin(), objects.end());
    std::sort(acfs.begin(), acfs.end());
    Scanner scanner(scan, prefix, progress);
    const std::size_t count = objects.size() + acfs.size();
    std::size_t index = 0;
    for (const auto& [name, path] : acfs) {
        scanner.progress().tick(++index, count, scan.bytes);
        scanner.readAcf(path, name, index, count);
    }
    for (const auto& [name, path] : objects) {
        scanner.progress().tick(++index, count, scan.bytes);
        scanner.readObject(path, name, index, count);
    }
    std::sort(scan.unread.begin(), scan.unread.end(),
              [](const UnreadFile& a, const UnreadFile& b) { return a.file < b.file; });

    // The plug-in's own copy, in any folder of the aircraft's plugins.
    std::error_code ec;
    std::vector<fs::path> plugins;
    for (fs::directory_iterator it(top / "plugins", ec), end; !ec && it != end; it.increment(ec))
        plugins.push_back(it->path());
    std::sort(plugins.begin(), plugins.end());
    for (const fs::path& p : plugins) {
        std::error_code e;
        if (fs::is_directory(p, e) && fs::exists(p / "Zelvane.ini", e)) {
            scan.setupFile = (p / "Zelvane.ini").generic_u8string();
            break;
        }
    }
    return scan;
}

}  // namespace zsim
