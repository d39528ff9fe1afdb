// zelvane-sim check: the built plug-in started with a setup file, and the
// warnings drawn from what the host then sees, each pinned to the part, the
// key and the line of the file it is about.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "DocumentBlocks.h"
#include "TestPlugin.h"
#include "tools/check/Check.h"
#include "RunProgram.h"
#include "tools/check/SetupKeys.h"

namespace fs = std::filesystem;

namespace {

const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = zlvtest::pluginPath();

// A setup file of its own for each test, removed when the test ends.
class TempFile {
public:
    explicit TempFile(const std::string& text)
    {
        static int counter = 0;
        path_ = (fs::temp_directory_path() /
                 ("zlv-check-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".ini"))
                    .string();
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { fs::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Seen {
    std::string kind;
    int line;
    std::vector<std::string> parts, keys;
    bool operator==(const Seen& o) const
    {
        return kind == o.kind && line == o.line && parts == o.parts && keys == o.keys;
    }
    friend std::ostream& operator<<(std::ostream& os, const Seen& s)
    {
        os << s.kind << "@" << s.line << " [";
        for (const auto& p : s.parts)
            os << p << " ";
        os << "] [";
        for (const auto& k : s.keys)
            os << k << " ";
        return os << "]";
    }
};

std::vector<Seen> seen(const zsim::CheckReport& r)
{
    std::vector<Seen> out;
    for (const zsim::CheckWarning& w : r.warnings)
        out.push_back({w.kind, w.line, w.parts, w.keys});
    return out;
}

zsim::CheckReport check(const std::string& path)
{
    zsim::CheckReport r;
    std::string error;
    EXPECT_EQ(zsim::checkSetupFile(kPlugin, path, r, error), zsim::kExitOk) << error;
    return r;
}

struct CheckCase {
    const char* name;
    std::string file;
    int status;
    std::vector<Seen> warnings;
    // Lines the text report shows among its warnings, whole.
    std::vector<std::string> says = {};
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class CheckWarnings : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckWarnings, NameThePartTheKeyAndTheLine)
{
    const CheckCase& c = GetParam();
    TempFile file(c.file);
    const zsim::CheckReport r = check(file.path());
    EXPECT_EQ(seen(r), c.warnings);
    EXPECT_EQ(r.status(), c.status);
    const std::string text = zsim::checkText(r);
    for (const std::string& line : c.says)
        EXPECT_NE(text.find("\n  " + line + "\n"), std::string::npos) << line << "\nnot in\n" << text;
    for (const zsim::CheckWarning& w : r.warnings) {
        // Every message names what it is about, so it reads on its own.
        for (const std::string& part : w.parts)
            EXPECT_NE(w.message.find(part), std::string::npos) << w.message;
        for (const std::string& key : w.keys)
            EXPECT_NE(w.message.find(key), std::string::npos) << w.message;
    }
}

std::string manyEntries(int count)
{
    std::string text = "[CONFIG]\n";
    for (int i = 0; i < count; ++i)
        text += "TAILSTAIRSTRANSITTIME = 0.05\n";
    return text;
}

// The text as a Windows editor saves it as "Unicode": UTF-16, low byte
// first, with its mark.
std::string utf16(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (char c : text)
        out += std::string{c, '\0'};
    return out;
}

const CheckCase kCases[] = {
    // Read through the plug-in's own reader: the lines are the decoded ones.
    {"a_utf16_file_is_read_as_the_plugin_reads_it",
     utf16("[CONFIG]\r\nTAILSTAIRSTRANSITTIME = 0\r\nTAILSTAIRSHOTKEY = F25\r\n"),
     1,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"unknown-key-name", 3, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}}}},
    {"infinity_and_nan_texts_are_no_numbers",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = inf\nCARGOBAYDOORTRANSITTIME = NaN\n",
     1,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"zero-interval", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}}}},
    {"a_full_file_is_clean",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\nTAILSTAIRSHOTKEY = F5\nTAILSTAIRSHOTKEYMODIFIERS =\n"
     "SPAREDOOR1TRANSITTIME = 0.03\nSPAREDOOR1HOTKEY = F5\nSPAREDOOR1HOTKEYMODIFIERS = CONTROL\n",
     0,
     {}},
    // Parts the file leaves alone are not its mistakes.
    {"parts_left_out_are_no_mistake",
     "[CONFIG]\nBOARDINGDOORTRANSITTIME = 0.02\nBOARDINGDOORHOTKEY = B\n",
     0,
     {}},
    {"an_interval_of_zero_no_number_or_a_decimal_comma",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0\nCARGOBAYDOORTRANSITTIME = soon\n"
     "BOARDINGDOORTRANSITTIME = 0,5\n",
     1,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"zero-interval", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}},
      {"zero-interval", 4, {"boarding_door"}, {"BOARDINGDOORTRANSITTIME"}}}},
    {"a_bound_part_without_an_interval",
     "[CONFIG]\n\nENGINENACELLE2HOTKEY = N\n",
     1,
     {{"zero-interval", 3, {"engine_nacelle2"}, {"ENGINENACELLE2TRANSITTIME"}}}},
    // Only the entry in force counts.
    {"a_later_entry_mends_an_earlier_one",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0\nTAILSTAIRSHOTKEY = F25\nTAILSTAIRSTRANSITTIME = 0.05\n"
     "TAILSTAIRSHOTKEY = F5\n",
     0,
     {}},
    {"a_negative_interval",
     "[CONFIG]\nSPAREDOOR2TRANSITTIME = -3\n",
     1,
     {{"negative-interval", 2, {"sparedoor2"}, {"SPAREDOOR2TRANSITTIME"}}}},
    {"a_key_name_the_table_lacks_or_none",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F25\n"
     "SPAREDOOR3TRANSITTIME = 0.5\nSPAREDOOR3HOTKEY =\n",
     1,
     {{"unknown-key-name", 3, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}},
      {"unknown-key-name", 5, {"sparedoor3"}, {"SPAREDOOR3HOTKEY"}}}},
    {"modifiers_without_a_key",
     "[CONFIG]\nSPAREDOOR2HOTKEYMODIFIERS = CONTROL\nSPAREDOOR1HOTKEYMODIFIERS =\n",
     1,
     {{"modifiers-without-key", 2, {"sparedoor2"}, {"SPAREDOOR2HOTKEYMODIFIERS"}},
      {"no-part-moves", 0, {}, {}}}},
    {"modifier_names_the_table_lacks_or_given_twice",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\nTAILSTAIRSHOTKEYMODIFIERS = SHIFT+CTRL\n"
     "CARGOBAYDOORTRANSITTIME = 0.5\nCARGOBAYDOORHOTKEY = F6\nCARGOBAYDOORHOTKEYMODIFIERS = SHIFT+SHIFT\n"
     "BOARDINGDOORTRANSITTIME = 0.5\nBOARDINGDOORHOTKEY = F7\nBOARDINGDOORHOTKEYMODIFIERS = shift + control\n",
     1,
     {{"unknown-modifier", 4, {"tailstairs"}, {"TAILSTAIRSHOTKEYMODIFIERS"}},
      {"unknown-modifier", 7, {"cargo_bay_door"}, {"CARGOBAYDOORHOTKEYMODIFIERS"}}}},
    // No message of a key carries both DOWN and UP; UP alone fires at the
    // release, DOWN at the press.
    {"down_and_up_together_never_fire",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\nTAILSTAIRSHOTKEYMODIFIERS = DOWN+UP\n"
     "CARGOBAYDOORTRANSITTIME = 0.5\nCARGOBAYDOORHOTKEY = F6\nCARGOBAYDOORHOTKEYMODIFIERS = UP\n"
     "BOARDINGDOORTRANSITTIME = 0.5\nBOARDINGDOORHOTKEY = F7\nBOARDINGDOORHOTKEYMODIFIERS = SHIFT+DOWN\n",
     1,
     {{"never-fires", 4, {"tailstairs"}, {"TAILSTAIRSHOTKEYMODIFIERS"}}}},
    {"parts_on_the_same_key_and_modifiers",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\n"
     "SPAREDOOR1TRANSITTIME = 0.5\nSPAREDOOR1HOTKEY = F5\nSPAREDOOR1HOTKEYMODIFIERS = SHIFT\n"
     "SPAREDOOR2TRANSITTIME = 0.5\nSPAREDOOR2HOTKEY = F5\nSPAREDOOR2HOTKEYMODIFIERS = SHIFT\n"
     "SPAREDOOR3TRANSITTIME = 0.5\nSPAREDOOR3HOTKEY = F5\nSPAREDOOR3HOTKEYMODIFIERS = SHIFT\n",
     1,
     {{"shared-binding",
       11,
       {"sparedoor1", "sparedoor2", "sparedoor3"},
       {"SPAREDOOR1HOTKEY", "SPAREDOOR2HOTKEY", "SPAREDOOR3HOTKEY"}}}},
    {"a_key_missing_its_blank_stops_the_parse",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY= F5\nCARGOBAYDOORTRANSITTIME = 0.5\n"
     "; a comment between\nSPAREDOOR9HOTKEY = F9\n",
     2,
     {{"parse-error", 3, {}, {"TAILSTAIRSHOTKE"}}, {"unapplied", 4, {}, {}}},
     {"line 4: the plug-in stopped at line 3: the 2 settings after it are not applied: CARGOBAYDOORTRANSITTIME "
      "(line 4) and SPAREDOOR9HOTKEY (line 6)"}},
    // The modifiers were applied; the key that would have used them was not.
    {"a_foreign_section_stops_the_parse",
     "[CONFIG]\nTAILSTAIRSHOTKEYMODIFIERS = SHIFT\n[Door Timing]\nTAILSTAIRSHOTKEY = F5\n",
     2,
     {{"modifiers-without-key", 2, {"tailstairs"}, {"TAILSTAIRSHOTKEYMODIFIERS"}},
      {"parse-error", 4, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}},
      {"no-part-moves", 0, {}, {}}}},
    {"a_key_before_any_section_stops_the_parse",
     "TAILSTAIRSHOTKEY = F5\n[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\n",
     2,
     {{"parse-error", 1, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}},
      {"unapplied", 3, {}, {}},
      {"no-part-moves", 0, {}, {}}},
     {"no part can move: the plug-in stops at line 1, its first setting, and applies none"}},
    // What the plug-in takes silently from the raw lines.
    {"a_setting_made_a_comment_by_a_later_semicolon",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5 ; stairs\n;CARGOBAYDOORHOTKEY = F6\n",
     1,
     {{"setting-in-comment", 3, {}, {}}}},
    {"a_tab_after_a_key_name_but_not_around_a_number",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME\t=\t0.5\t\nTAILSTAIRSHOTKEY = F5\t\n",
     1,
     {{"tab", 3, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}}}},
    {"a_nul_byte_inside_a_line",
     std::string("[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\0 ; F6\n", 63),
     1,
     {{"nul-byte", 3, {}, {}}}},
    {"a_line_longer_than_the_reader_takes",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5" + std::string(240, ' ') + "\nTAILSTAIRSHOTKEY = F5\n",
     1,
     {{"long-line", 2, {}, {}}}},
    // The plug-in goes by the mark, and finds nothing it can apply.
    {"a_utf16_mark_against_its_text",
     "\xFE\xFF" + utf16("[CONFIG]\r\nTAILSTAIRSTRANSITTIME = 1\r\nTAILSTAIRSHOTKEY = F5\r\n").substr(2),
     1,
     {{"byte-order", 1, {}, {}}, {"no-part-moves", 0, {}, {}}},
     {"no part can move: none of its lines is a setting (KEY = value, under [CONFIG])"}},
    // The plug-in logs this one itself; the check says from which line.
    {"entries_past_the_table", manyEntries(1030), 1, {{"unapplied", 1026, {}, {}}}},
    // What the number reader leaves, and runs no part is meant to take.
    {"a_number_followed_by_text_it_ignores",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03s\nCARGOBAYDOORTRANSITTIME = 1,5\n",
     1,
     {{"ignored-text", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"ignored-text", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}},
      {"implausible-run", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}}},
     {"line 3: cargo_bay_door: CARGOBAYDOORTRANSITTIME = 1,5 reads as 1: the plug-in reads the number and "
      "ignores \",5\" after it (a number is read only up to a comma; write 1.5)"}},
    // A key line needs its "=": without one the plug-in skips the line.
    {"a_key_line_without_its_equals_sign",
     "[CONFIG]\nBOARDINGDOORTRANSITTIME = 0.03\nBOARDINGDOORHOTKEY F7\n",
     1,
     {{"missing-equals", 3, {"boarding_door"}, {"BOARDINGDOORHOTKEY"}}},
     {"line 3: boarding_door: \"BOARDINGDOORHOTKEY F7\" has no \"=\", so the plug-in skips the line and sets "
      "nothing (write BOARDINGDOORHOTKEY = F7)"}},
    // The part's own finding stays at its binding, and names the line
    // that was meant to give it its interval.
    {"an_interval_line_without_its_equals_sign",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME 0.03\nTAILSTAIRSHOTKEY = F5\n",
     1,
     {{"missing-equals", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"zero-interval", 3, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}}},
     {"line 2: tailstairs: \"TAILSTAIRSTRANSITTIME 0.03\" has no \"=\", so the plug-in skips the line and sets "
      "nothing (write TAILSTAIRSTRANSITTIME = 0.03)",
      "line 3: tailstairs: bound to F5 DOWN but no TAILSTAIRSTRANSITTIME is applied (line 2 was meant to give it but "
      "has no \"=\"): its interval is 0 and the part can never move"}},
    {"a_lower_case_key_with_a_colon_and_a_slip",
     "[CONFIG]\nSPAREDOOR1HOTKEYMODIFIERS = SHIFT\nsparedoor1hotky: F6\n",
     1,
     {{"modifiers-without-key", 2, {"sparedoor1"}, {"SPAREDOOR1HOTKEYMODIFIERS"}},
      {"missing-equals", 3, {"sparedoor1"}, {"SPAREDOOR1HOTKEY"}},
      {"no-part-moves", 0, {}, {}}},
     {"line 2: sparedoor1: SPAREDOOR1HOTKEYMODIFIERS = SHIFT but no SPAREDOOR1HOTKEY is applied (line 3 was "
      "meant to give it but has no \"=\"): the part is not bound",
      "line 3: sparedoor1: \"SPAREDOOR1HOTKY: F6\" has no \"=\", so the plug-in skips the line and sets nothing "
      "(write SPAREDOOR1HOTKEY = F6)"}},
    {"an_interval_the_stop_leaves_out",
     "[CONFIG]\nTAILSTAIRSHOTKEY = F5\nTAILSTAIRSTRANSITIME = 0.03\n",
     2,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"parse-error", 3, {}, {"TAILSTAIRSTRANSITIME"}}},
     {"line 2: tailstairs: bound to F5 DOWN but no TAILSTAIRSTRANSITTIME is applied (line 3 was meant to give it, as "
      "TAILSTAIRSTRANSITIME, which is none of the settings): its interval is 0 and the part can never move"}},
    {"an_interval_the_plugin_stops_at",
     "[CONFIG]\nTAILSTAIRSHOTKEY = F5\n[DOORS]\nTAILSTAIRSTRANSITTIME = 0.03\n",
     2,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"parse-error", 4, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}}},
     {"line 2: tailstairs: bound to F5 DOWN but no TAILSTAIRSTRANSITTIME is applied (line 4 gives it, but the plug-in "
      "stops there): its interval is 0 and the part can never move"}},
    {"an_interval_a_semicolon_makes_a_comment",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03 ; seconds\nTAILSTAIRSHOTKEY = F5\n",
     1,
     {{"setting-in-comment", 2, {}, {}}, {"zero-interval", 3, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}}},
     {"line 3: tailstairs: bound to F5 DOWN but no TAILSTAIRSTRANSITTIME is applied (line 2 gives it, but the \";\" "
      "on it makes all of it a comment): its interval is 0 and the part can never move"}},
    // Only settings are counted as not applied, and the first are named.
    {"settings_after_the_stop_are_counted_and_named",
     "[CONFIG]\nTAILSTAIRS= 1\n; a note\n\nTAILSTAIRSTRANSITTIME = 0.03\n; another\nTAILSTAIRSHOTKEY = F5\n"
     "CARGOBAYDOORHOTKEY = F6\nSPAREDOOR1HOTKEY = F7\n",
     2,
     {{"parse-error", 2, {}, {"TAILSTAIR"}}, {"unapplied", 5, {}, {}}, {"no-part-moves", 0, {}, {}}},
     {"line 5: the plug-in stopped at line 2: the 4 settings after it are not applied: TAILSTAIRSTRANSITTIME "
      "(line 5), TAILSTAIRSHOTKEY (line 7), CARGOBAYDOORHOTKEY (line 8) and 1 more"}},
    // A file the plug-in reads that leaves every part standing.
    {"an_empty_file", "", 1, {{"no-part-moves", 0, {}, {}}}, {"no part can move: the file is empty"}},
    {"comments_only",
     "; Zelvane.ini\r\n\r\n; to come\r\n",
     1,
     {{"no-part-moves", 0, {}, {}}},
     {"no part can move: the file holds only comments and blank lines"}},
    {"only_parse_errors",
     "[Doors]\nTAILSTAIRSTRANSITTIME = 0.03\n",
     2,
     {{"parse-error", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}}, {"no-part-moves", 0, {}, {}}},
     {"no part can move: the plug-in stops at line 2, its first setting, and applies none"}},
    // Values get a suggestion as keys do: the nearest name, or a known slip.
    {"key_names_slipped",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = ESC\nCARGOBAYDOORTRANSITTIME = 0.5\n"
     "CARGOBAYDOORHOTKEY = PGUP\nBOARDINGDOORTRANSITTIME = 0.5\nBOARDINGDOORHOTKEY = PageDown\n"
     "SPAREDOOR1TRANSITTIME = 0.5\nSPAREDOOR1HOTKEY = RETRUN\nSPAREDOOR2TRANSITTIME = 0.5\nSPAREDOOR2HOTKEY = F5 SHIFT\n"
     "SPAREDOOR3TRANSITTIME = 0.5\nSPAREDOOR3HOTKEY = Ctrl\n",
     1,
     {{"unknown-key-name", 3, {"tailstairs"}, {"TAILSTAIRSHOTKEY"}},
      {"unknown-key-name", 5, {"cargo_bay_door"}, {"CARGOBAYDOORHOTKEY"}},
      {"unknown-key-name", 7, {"boarding_door"}, {"BOARDINGDOORHOTKEY"}},
      {"unknown-key-name", 9, {"sparedoor1"}, {"SPAREDOOR1HOTKEY"}},
      {"unknown-key-name", 11, {"sparedoor2"}, {"SPAREDOOR2HOTKEY"}},
      {"unknown-key-name", 13, {"sparedoor3"}, {"SPAREDOOR3HOTKEY"}}},
     {"line 3: tailstairs: TAILSTAIRSHOTKEY = ESC is no key name (did you mean ESCAPE?): bound to code 0, which no "
      "key sends",
      "line 5: cargo_bay_door: CARGOBAYDOORHOTKEY = PGUP is no key name (did you mean PRIOR, the plug-in's name for "
      "Page Up?): bound to code 0, which no key sends",
      "line 7: boarding_door: BOARDINGDOORHOTKEY = PAGEDOWN is no key name (did you mean NEXT, the plug-in's name "
      "for Page Down?): bound to code 0, which no key sends",
      "line 9: sparedoor1: SPAREDOOR1HOTKEY = RETRUN is no key name (did you mean RETURN?): bound to code 0, which "
      "no key sends",
      "line 11: sparedoor2: SPAREDOOR2HOTKEY = F5SHIFT is no key name (a modifier goes in its own setting: write "
      "SPAREDOOR2HOTKEY = F5 and SPAREDOOR2HOTKEYMODIFIERS = SHIFT): bound to code 0, which no key sends",
      "line 13: sparedoor3: SPAREDOOR3HOTKEY = CTRL is no key name (CONTROL is a modifier: it goes in "
      "SPAREDOOR3HOTKEYMODIFIERS, and a key here): bound to code 0, which no key sends"}},
    {"modifier_names_slipped",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\nTAILSTAIRSHOTKEYMODIFIERS = SHIFT, CONTROL\n"
     "CARGOBAYDOORTRANSITTIME = 0.5\nCARGOBAYDOORHOTKEY = F6\nCARGOBAYDOORHOTKEYMODIFIERS = SHIFT CONTROL\n"
     "BOARDINGDOORTRANSITTIME = 0.5\nBOARDINGDOORHOTKEY = F7\nBOARDINGDOORHOTKEYMODIFIERS = SHFIT\n",
     1,
     {{"unknown-modifier", 4, {"tailstairs"}, {"TAILSTAIRSHOTKEYMODIFIERS"}},
      {"unknown-modifier", 7, {"cargo_bay_door"}, {"CARGOBAYDOORHOTKEYMODIFIERS"}},
      {"unknown-modifier", 10, {"boarding_door"}, {"BOARDINGDOORHOTKEYMODIFIERS"}}},
     {"line 4: tailstairs: TAILSTAIRSHOTKEYMODIFIERS = SHIFT,CONTROL: SHIFT,CONTROL is no modifier name and adds "
      "nothing (join modifier names with \"+\", not a comma: SHIFT+CONTROL); bound to F5 DOWN",
      "line 7: cargo_bay_door: CARGOBAYDOORHOTKEYMODIFIERS = SHIFTCONTROL: SHIFTCONTROL is no modifier name and "
      "adds nothing (the plug-in removes blanks, so names only a blank apart run together; join them with \"+\": "
      "SHIFT+CONTROL); bound to F6 DOWN",
      "line 10: boarding_door: BOARDINGDOORHOTKEYMODIFIERS = SHFIT: SHFIT is no modifier name and adds nothing "
      "(did you mean SHIFT?); bound to F7 DOWN"}},
    {"intervals_slipped",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0,03\nCARGOBAYDOORTRANSITTIME = 30ms\n",
     1,
     {{"zero-interval", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"ignored-text", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}},
      {"implausible-run", 3, {"cargo_bay_door"}, {"CARGOBAYDOORTRANSITTIME"}}},
     {"line 2: tailstairs: TAILSTAIRSTRANSITTIME = 0,03 reads as 0 (a number is read only up to a comma; write "
      "0.03): the part can never move",
      "line 3: cargo_bay_door: CARGOBAYDOORTRANSITTIME = 30MS reads as 30: the plug-in reads the number and "
      "ignores \"MS\" after it (write 0.03 if seconds were meant)"}},
    {"a_run_over_a_minute_or_under_a_frame",
     "[CONFIG]\nTAILSTAIRSTRANSITTIME = 30\nBOARDINGDOORTRANSITTIME = 0.0003\n"
     "SPAREDOOR1TRANSITTIME = 0.6\nSPAREDOOR2TRANSITTIME = 0.00034\n",
     1,
     {{"implausible-run", 2, {"tailstairs"}, {"TAILSTAIRSTRANSITTIME"}},
      {"implausible-run", 3, {"boarding_door"}, {"BOARDINGDOORTRANSITTIME"}}}},
};

INSTANTIATE_TEST_SUITE_P(Files, CheckWarnings, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckReport, ShowsWhatTheHostSeesOfEveryPart)
{
    const zsim::CheckReport r = check(ZLV_SAMPLE_SETUP);
    ASSERT_EQ(r.parts.size(), 9u);
    EXPECT_EQ(r.parts[0].dataref, "tamrock/doors/tailstairs_transit");
    EXPECT_EQ(r.parts[0].name, "tailstairs");
    ASSERT_TRUE(r.parts[4].interval && r.parts[4].binding);
    EXPECT_FLOAT_EQ(*r.parts[4].interval, 0.05f);
    EXPECT_EQ(r.parts[4].binding->key, 120);  // F9
    EXPECT_EQ(r.parts[4].binding->flags, 9);  // SHIFT, registered with the down flag
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"Zelvane - parsing setup file", "Zelvane - parsing successful"}));
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_TRUE(r.faults.empty());
}

TEST(CheckReport, AFileThatIsNotThereIsNoFile)
{
    zsim::CheckReport r;
    std::string error;
    EXPECT_EQ(zsim::checkSetupFile(kPlugin, "/nonexistent/Zelvane.ini", r, error), zsim::kExitNoFile);
    EXPECT_NE(error.find("/nonexistent/Zelvane.ini"), std::string::npos) << error;
    EXPECT_EQ(zsim::checkSetupFile(kPlugin, fs::temp_directory_path().string(), r, error), zsim::kExitNoFile);
}

// Only a regular file is a setup file, for the check as for the plug-in:
// a FIFO or a device is no file, and nothing waits on it or reads it for
// ever. (Windows makes no FIFO in its file system, nor has it these devices;
// the Windows build meets them in the bad-inputs drill, through links.)
#if !defined(_WIN32)
TEST(CheckReport, AFifoOrADeviceIsNoFile)
{
    const fs::path fifo = fs::temp_directory_path() / ("zlv-check-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        zsim::CheckReport r;
        std::string error;
        EXPECT_EQ(zsim::checkSetupFile(kPlugin, path, r, error), zsim::kExitNoFile) << path;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    // The program too: check says so and exits 2; a session will not start.
    ProgramResult r = runProgram(kSim + " check " + quoted(fifo.string()) + " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    r = runProgram(kSim + " --setup /dev/zero --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("/dev/zero is not a regular file"), std::string::npos) << r.err;
    fs::remove(fifo);
}
#endif

// The copy the plug-in reads is as long as the plug-in reads, and one byte
// more, so that it says of the copy what it would say of the file.
TEST(CheckReport, AFileLargerThanTheLimitIsSaidToBe)
{
    std::string text = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\n";
    while (text.size() < 3 * 1024 * 1024)
        text += "; padding " + std::string(80, '-') + "\n";
    text += "CARGOBAYDOORHOTKEY = F6\n";
    TempFile file(text);
    const zsim::CheckReport r = check(file.path());
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"Zelvane - parsing setup file",
                                        "Zelvane - setup file is larger than 1 MiB; the rest is ignored",
                                        "Zelvane - parsing successful"}));
}

// The plug-in itself says which part a stem names, and skips the ones it
// does not take without losing those after them.
TEST(CheckStems, ThePluginNamesThePartOfEachStem)
{
    std::map<std::string, std::size_t> parts;
    std::string error;
    ASSERT_EQ(zsim::partsOfStems(
                  kPlugin, {"SPAREDOOR3", "BOGUS", "TAILSTAIRS", "TAILSTAIR", "ENGINENACELLE1", "TAILSTAIRS"},
                  parts, error),
              zsim::kExitOk)
        << error;
    EXPECT_EQ(parts, (std::map<std::string, std::size_t>{
                         {"SPAREDOOR3", 8}, {"TAILSTAIRS", 0}, {"ENGINENACELLE1", 4}}));
}

// --- the program, as an author runs it ------------------------------------

struct StatusCase {
    const char* name;
    std::string file;  // empty: no file argument
    std::string extra;
    int status;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class CheckProgram : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CheckProgram, ExitsWithTheOutcome)
{
    const StatusCase& c = GetParam();
    TempFile file(c.file);
    const std::string args = c.name == std::string("missing_file")       ? "/nonexistent/Zelvane.ini"
                             : c.name == std::string("no_file_argument") ? ""
                                                                         : quoted(file.path());
    // A case that names its own plug-in names it alone: an option given
    // twice is a usage error.
    const std::string plugin =
        c.extra.find("--plugin") == std::string::npos ? " --plugin " + quoted(kPlugin) : "";
    ProgramResult r = runProgram(kSim + " check " + args + plugin + c.extra);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
}

const StatusCase kStatuses[] = {
    {"clean", "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\n", "", 0},
    {"warnings_only", "[CONFIG]\nTAILSTAIRSTRANSITTIME = -1\n", "", 1},
    {"parse_error", "[CONFIG]\nTAILSTAIRS= 1\n", "", 2},
    {"missing_file", "", "", 2},
    {"no_file_argument", "", "", 64},
    {"plugin_that_cannot_load", "[CONFIG]\n", " --plugin /nonexistent/lin.xpl", 4},
    {"unknown_option", "[CONFIG]\n", " --frobnicate", 64},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, CheckProgram, ::testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

// The JSON form carries the same report as the text form.
TEST(CheckJson, CarriesTheSameReport)
{
    TempFile file(
        "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.05\nTAILSTAIRSHOTKEY = F5\n"
        "TAILSTAIRSHOTKEYMODIFIERS = SHIFT+CONTROL\nSPAREDOOR1TRANSITTIME = -2\n"
        "CARGOBAYDOORHOTKEY = \"quoted\"\\\n");
    const zsim::CheckReport report = check(file.path());
    ProgramResult r =
        runProgram(kSim + " check " + quoted(file.path()) + " --json --plugin " + quoted(kPlugin));
    ASSERT_EQ(r.status, report.status()) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], file.path());
    EXPECT_EQ(j["status"], report.status());
    EXPECT_EQ(j["outcome"], "warnings");
    ASSERT_EQ(j["parts"].size(), report.parts.size());
    for (std::size_t i = 0; i < report.parts.size(); ++i) {
        const zsim::PartView& p = report.parts[i];
        const nlohmann::json& jp = j["parts"][i];
        EXPECT_EQ(jp["dataref"], p.dataref);
        EXPECT_EQ(jp["name"], p.name);
        ASSERT_TRUE(p.interval);
        EXPECT_FLOAT_EQ(jp["interval"].get<float>(), *p.interval);
        if (p.binding) {
            EXPECT_EQ(jp["binding"]["code"], p.binding->key);
            EXPECT_EQ(jp["binding"]["flags"], p.binding->flags);
        } else {
            EXPECT_TRUE(jp["binding"].is_null());
        }
    }
    EXPECT_DOUBLE_EQ(j["parts"][0]["fullRun"]["seconds"].get<double>(), 99 * 0.05);
    EXPECT_EQ(j["parts"][0]["binding"]["key"], "F5");
    EXPECT_EQ(j["parts"][0]["binding"]["modifiers"], "SHIFT+CONTROL+DOWN");  // as registered
    EXPECT_EQ(j["parts"][0]["binding"]["fires"], "on press");
    EXPECT_EQ(j["parts"][6]["fullRun"]["frames"], 198);
    EXPECT_TRUE(j["parts"][2]["fullRun"].is_null());
    for (std::size_t i = 0; i < report.parts.size(); ++i) {
        const nlohmann::json& runs = j["parts"][i]["measuredRuns"];
        ASSERT_EQ(runs.size(), report.runs[i].size());
        for (std::size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k]["fps"], report.runs[i][k].fps);
            if (report.runs[i][k].shortest) {
                // Seven significant figures.
                EXPECT_NEAR(runs[k]["shortest"].get<double>(), *report.runs[i][k].shortest,
                            1e-6 * *report.runs[i][k].shortest);
                EXPECT_NEAR(runs[k]["longest"].get<double>(), *report.runs[i][k].longest,
                            1e-6 * *report.runs[i][k].longest);
            } else {
                EXPECT_TRUE(runs[k]["shortest"].is_null());
                EXPECT_TRUE(runs[k]["longest"].is_null());
            }
        }
    }
    // 0.05 s steps every other frame at 30 frames a second, whatever the
    // frames: 198 of them, 6.6 s give or take their jitter.
    EXPECT_NEAR(j["parts"][0]["measuredRuns"][0]["shortest"].get<double>(), 6.6, 0.05);
    EXPECT_NEAR(j["parts"][0]["measuredRuns"][0]["longest"].get<double>(), 6.6, 0.05);
    EXPECT_TRUE(j["parts"][2]["measuredRuns"][1]["shortest"].is_null());
    EXPECT_EQ(j["log"].get<std::vector<std::string>>(), report.log);
    ASSERT_EQ(j["warnings"].size(), report.warnings.size());
    for (std::size_t i = 0; i < report.warnings.size(); ++i) {
        EXPECT_EQ(j["warnings"][i]["kind"], report.warnings[i].kind);
        EXPECT_EQ(j["warnings"][i]["line"], report.warnings[i].line);
        EXPECT_EQ(j["warnings"][i]["message"], report.warnings[i].message);
    }
}

// JSON text is UTF-8: a name outside ASCII goes as it is, and only what
// JSON requires (and the control characters) is escaped.
TEST(CheckJson, KeepsUtf8AsItIsAndEscapesControlCharacters)
{
    TempFile file("[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.5\nTAILSTAIRSHOTKEY = F5\x1b[31m\n");
    zsim::CheckReport report = check(file.path());
    const std::string name =
        "\xc5\x81\xc3\xb3"
        "d\xc5\xba.ini";  // Łódź.ini
    report.file = name;
    const std::string out = zsim::checkJson(report);
    EXPECT_NE(out.find("\"file\": \"" + name + "\""), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("F5\\u001b[31M"), std::string::npos) << out;
    const nlohmann::json j = nlohmann::json::parse(out);
    EXPECT_EQ(j["file"].get<std::string>(), name);
    ASSERT_EQ(j["warnings"].size(), 1u);
    EXPECT_EQ(j["warnings"][0]["message"].get<std::string>(), report.warnings[0].message);
    // A byte that is no UTF-8 still makes JSON text, as the code point of its number.
    report.file = "\xe9t\xe9.ini";
    EXPECT_EQ(nlohmann::json::parse(zsim::checkJson(report))["file"].get<std::string>(),
              "\xc3\xa9t\xc3\xa9.ini");
#if !defined(_WIN32)
    // And so the program prints it, for a file of that name.
    const fs::path named =
        fs::temp_directory_path() / fs::u8path("zlv-" + std::to_string(::getpid()) + "-" + name);
    fs::copy_file(file.path(), named, fs::copy_options::overwrite_existing);
    ProgramResult r =
        runProgram(kSim + " check " + quoted(named.string()) + " --json --plugin " + quoted(kPlugin));
    fs::remove(named);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["file"].get<std::string>(), named.u8string());
#endif
}

// One entry past the table is one entry.
TEST(CheckReport, OneEntryPastTheTableIsNamedInTheSingular)
{
    TempFile file(manyEntries(1025));
    const zsim::CheckReport r = check(file.path());
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].message.find("the 1 entry from this line on is ignored"), std::string::npos)
        << r.warnings[0].message;
}

struct TextCase {
    const char* name;
    std::string bytes;
    bool text;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class NotText : public ::testing::TestWithParam<TextCase> {};

// A file is refused as no text only when it is plainly none: a few odd
// bytes (a comment in Latin-1, a NUL) leave it a setup file to report on.
TEST_P(NotText, RefusesOnlyWhatIsPlainlyNoText)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(!zsim::notTextReason(c.bytes).has_value(), c.text) << zsim::notTextReason(c.bytes).value_or("");
}

const TextCase kTexts[] = {
    {"empty", "", true},
    {"plain", "[CONFIG]\r\nTAILSTAIRSHOTKEY = F5\r\n\x1a", true},
    {"a_latin1_comment",
     "; T\xfc"
     "ren und Klappen\n[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\n",
     true},
    {"utf8",
     "; dve\xc5\x99"
     "e\n[CONFIG]\n",
     true},
    {"a_nul_inside_a_line", std::string("[CONFIG]\nTAILSTAIRSHOTKEY = F5\0 ; F6\n", 30), true},
    {"utf16_with_its_mark", utf16("[CONFIG]\r\n"), true},
    {"utf16_without_its_mark", utf16("[CONFIG]\r\nTAILSTAIRSHOTKEY = F5\r\n").substr(2), false},
    {"elf",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0",
                 8) +
         "[CONFIG]\n",
     false},
    {"windows_executable", "MZ\x90\0[CONFIG]\n", false},
    {"mach_o", "\xcf\xfa\xed\xfe[CONFIG]\n", false},
    {"random_bytes", "\x8f\x03\xc3\x28\x91\x05\xe2\x82\x10\xfe\x7f\x01[CONFIG]\n", false},
};

INSTANTIATE_TEST_SUITE_P(Bytes, NotText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// The report's status, printed and in the JSON, is the one the program
// exits with, a plug-in's fault included; the JSON tells a run that never
// comes from one past the hour.
TEST(CheckJson, TellsTheStatusAndWhyARunHasNoTime)
{
    // The cargo bay door's first step falls past the hour.
    TempFile setup("[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\nCARGOBAYDOORTRANSITTIME = 4000\n");
    const std::string file = quoted(setup.path());
    ProgramResult r = runProgram(kSim + " check " + file + " --json --plugin " + quoted(kPlugin));
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["status"], r.status);
    EXPECT_EQ(j["parts"][0]["measuredRuns"][0]["run"], "timed");
    EXPECT_EQ(j["parts"][1]["measuredRuns"][0]["run"], "over 1 h");
    EXPECT_EQ(j["parts"][1]["measuredRuns"][0]["shortest"], nullptr);
    EXPECT_EQ(j["parts"][1]["measuredRuns"][0]["longest"], nullptr);
    EXPECT_EQ(j["parts"][3]["measuredRuns"][0]["run"], "never");
    for (const char* json : {"", " --json"}) {
        r = runProgram(kSim + " check " + file + json + " --plugin " + quoted(ZLV_LEAKY_PLUGIN_PATH));
        EXPECT_EQ(r.status, 5) << r.out << r.err;
        if (*json)
            EXPECT_EQ(nlohmann::json::parse(r.out)["status"], 5);
        else
            EXPECT_NE(r.out.find("(exit status 5)\n"), std::string::npos) << r.out;
    }
}

// Each setup file in data/check gives exactly its stored report.
TEST(CheckText, EachFixtureGivesItsExactReport)
{
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(ZLV_TEST_DATA "/check")) {
        if (entry.path().extension() != ".ini")
            continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path expected = entry.path();
        expected.replace_extension(".expected");
        ProgramResult r =
            runProgram(kSim + " check " + quoted(entry.path().string()) + " --plugin " + quoted(kPlugin));
        // The file's path is the one thing that differs from machine to
        // machine; it starts the report, or the one line for a file that is
        // no text.
        std::string out = r.out;
        const std::string name = entry.path().filename().string();
        const std::size_t named = out.find(name);
        if (named < out.find('\n'))
            out.replace(0, named + name.size(), name);
        if (std::getenv("ZLV_UPDATE_BASELINES") != nullptr)
            std::ofstream(expected, std::ios::binary) << out;
        EXPECT_EQ(out, readFile(expected));
        EXPECT_EQ(r.err, "");
        // The report's last line gives the status the program exits with.
        EXPECT_NE(out.find("(exit status " + std::to_string(r.status) + ")\n"), std::string::npos) << out;
    }
    EXPECT_GE(seen, 8);
}

struct RunCase {
    const char* interval;
    double nominal;
    const char* texts[3];  // at 30, 60 and 120 fps, as the report words them
};

class CheckRuns : public ::testing::TestWithParam<RunCase> {};

// The host calls a timer only at the first frame that begins once its
// interval has passed, in frames that vary as the simulator's: every step is
// late, by up to a frame, never early, so a run takes at least 99 intervals
// and less than 99 intervals and 99 of the longest frames; where a step is
// sometimes one frame and sometimes two longer, the sessions differ.
TEST_P(CheckRuns, AreWhatTheHostMeasuresAtEachFrameRate)
{
    const RunCase& c = GetParam();
    TempFile file(std::string("[CONFIG]\nCARGOBAYDOORTRANSITTIME = ") + c.interval + "\n");
    const zsim::CheckReport r = check(file.path());
    ASSERT_EQ(r.runs.size(), 9u);
    ASSERT_EQ(r.runs[1].size(), std::size(zsim::kMeasuredRates));
    const double interval = std::atof(c.interval);
    for (std::size_t k = 0; k < std::size(zsim::kMeasuredRates); ++k) {
        const zsim::MeasuredRun& run = r.runs[1][k];
        SCOPED_TRACE(run.fps);
        EXPECT_EQ(run.fps, zsim::kMeasuredRates[k]);
        ASSERT_TRUE(run.shortest && run.longest);
        const double longestFrame = (1.0 + zsim::kFrameSpread) / run.fps;
        if (interval > 0) {
            EXPECT_GE(*run.shortest, 99 * interval);
            EXPECT_LT(*run.longest, 99 * (interval + longestFrame));
        } else {
            const double frames = 99 * -interval;
            EXPECT_GE(*run.shortest, frames * (1.0 - zsim::kFrameSpread) / run.fps);
            EXPECT_LE(*run.longest, frames * longestFrame);
        }
        EXPECT_LE(*run.shortest, *run.longest);
        EXPECT_EQ(zsim::measuredRangeText(*run.shortest, *run.longest), c.texts[k]);
    }
    // Parts that cannot move have no run at any rate.
    for (const zsim::MeasuredRun& run : r.runs[0])
        EXPECT_FALSE(run.shortest || run.longest);
    ASSERT_TRUE(r.parts[1].interval);
    EXPECT_NEAR(99.0 * *r.parts[1].interval, c.nominal, 1e-5);
}

const RunCase kRuns[] = {
    // 0.03 s is 1.8 frames at 60: every other frame, whatever the frames.
    {"0.03", 2.97, {"3.3", "3.3", "3.3"}},
    // 0.04 s is 2.4 frames at 60: three frames, a little under 5 s.
    {"0.04", 3.96, {"6.6", "5", "4.2"}},
    // 0.05 s is three frames at 60 on average: three or four, so the
    // sessions differ; at 120, six or seven, which evens out over a run.
    {"0.05", 4.95, {"6.6", "5.6-5.9", "5.4"}},
    // A whole number of frames at every rate: one more, as often as not.
    {"0.1", 9.9, {"11.2-11.7", "10.8", "10.3"}},
    // A negative interval counts frames.
    {"-2", -198, {"6.6", "3.3", "1.7"}},
};

INSTANTIATE_TEST_SUITE_P(Intervals, CheckRuns, ::testing::ValuesIn(kRuns));

// The text form of the example file is the example the authors' document shows.
TEST(CheckText, MatchesTheAuthorsDocumentExample)
{
    ProgramResult r = runProgram(kSim + " check " + quoted(ZLV_TEST_DATA "/check/example.ini") +
                                 " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 1) << r.err;
    std::string out = r.out;
    // The file's name is the one thing that differs from machine to machine.
    out.replace(0, out.find('\n'), "example.ini");
    EXPECT_EQ(out, readFile(ZLV_TEST_DATA "/check/example.expected"));
    // There it stands as a code block.
    EXPECT_TRUE(documentShows(ZLV_AUTHORS_DOC, codeBlock(out)))
        << "docs/authors.md's example report is out of date";
}

// The pilots' document shows the file of a setting without its "=" and
// the warning check gives for it.
TEST(CheckText, ThePilotsDocumentShowsTheMissingEqualsSign)
{
    const std::string text = "[CONFIG]\nBOARDINGDOORTRANSITTIME = 0.03\nBOARDINGDOORHOTKEY F7\n";
    TempFile setup(text);
    const zsim::CheckReport r = check(setup.path());
    ASSERT_EQ(r.warnings.size(), 1u);
    // Both as code blocks in a list item, indented by six blanks.
    EXPECT_TRUE(documentShows(ZLV_PILOTS_DOC, codeBlock(text, "      "))) << "docs/pilots.md lacks the file";
    const std::string said = "line " + std::to_string(r.warnings[0].line) + ": " + r.warnings[0].message;
    EXPECT_TRUE(documentShows(ZLV_PILOTS_DOC, codeBlock(said, "      ")))
        << "docs/pilots.md's warning is out of date";
}

// The sample file's comment above each part gives the full runs check
// measures for it at 30, 60 and 120 frames a second.
TEST(CheckText, TheSampleGivesTheRunsCheckMeasures)
{
    const zsim::CheckReport r = check(ZLV_SAMPLE_SETUP);
    ASSERT_EQ(r.runs.size(), 9u);
    std::vector<std::string> comments;
    std::istringstream lines(readFile(ZLV_SAMPLE_SETUP));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("; ", 0) == 0 && line.find("; full run ") != std::string::npos)
            comments.push_back(line.substr(line.find("; full run ")));
    ASSERT_EQ(comments.size(), 9u);
    for (std::size_t part = 0; part < 9; ++part) {
        const std::vector<zsim::MeasuredRun>& runs = r.runs[part];
        ASSERT_EQ(runs.size(), 3u);
        std::string figures[3];
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(runs[k].shortest && runs[k].longest);
            figures[k] = zsim::measuredRangeText(*runs[k].shortest, *runs[k].longest);
        }
        const bool same = figures[0] == figures[1] && figures[1] == figures[2];
        const std::string expected = "; full run " + (same ? figures[0] + " s at 30, 60 and 120 fps."
                                                           : figures[0] + "/" + figures[1] + "/" +
                                                                 figures[2] + " s at 30/60/120 fps.");
        EXPECT_EQ(comments[part], expected) << "sample/Zelvane.ini, part " << part;
    }
}

}  // namespace

namespace {

// The authors' document shows the exit statuses as the program has them.
TEST(ExitStatuses, TheDocumentsTableIsTheProgramsTable)
{
    std::string table = "| Status | Means |\n| --- | --- |\n";
    for (std::size_t i = 0; i < zsim::kExitStatusCount; ++i)
        table += "| " + std::to_string(zsim::kExitStatuses[i].status) + " | " +
                 zsim::kExitStatuses[i].meaning + " |\n";
    EXPECT_TRUE(documentShows(ZLV_AUTHORS_DOC, table))
        << "docs/authors.md's exit-status table is out of date";
}

}  // namespace
