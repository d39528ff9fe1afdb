// An object's OBJ8 lines read for the names under the plug-in's prefix:
// its header, its animations and keyframe blocks, and its manipulators.
#include "tools/aircraft/AircraftScanning.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "tools/aircraft/DecimalText.h"

namespace zsim::scanning {

namespace {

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

bool looksBinary(const std::string& line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 && u != '\t';
    });
}

NameReference reference(const std::string& file, long line, std::string_view name, NameUse use,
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

}  // namespace

void Scanner::readObject(const fs::path& path, const std::string& name, std::size_t index, std::size_t count)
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

void Scanner::close(Block& block)
{
    if (block.open)
        keep(std::move(block.ref));
    block.open = false;
}

void Scanner::objectLine(const std::string& name, long number, const std::string& line, Block& block)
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
                add(name, number, w[i], fired ? NameUse::CommandFired : NameUse::DatarefWritten, head, {});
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

void Scanner::add(const std::string& file, long line, std::string_view name, NameUse use,
                  std::string_view form, std::vector<double> values)
{
    keep(reference(file, line, name, use, form, std::move(values)));
}

}  // namespace zsim::scanning
