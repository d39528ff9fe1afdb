// zelvane-sim check --aircraft: an aircraft's objects and .acf read for the
// plug-in's names, each finding pinned to its file and line; the small
// aircraft in data/aircraft each give exactly their stored report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "DocumentBlocks.h"
#include "TestPlugin.h"
#include "tools/aircraft/Aircraft.h"
#include "tools/check/Check.h"
#include "tools/session/Suggest.h"
#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = zlvtest::pluginPath();
const fs::path kAircraftData = fs::u8path(ZLV_TEST_DATA "/aircraft");

// --- the suggestion the command line and the check share ------------------

struct SuggestCase {
    const char* name;
    std::string word;
    // The limit counts as within reach: 0 still accepts a word that differs only in case, and 1
    // accepts a single slip.
    std::size_t most;
    std::string expected;  // empty: none
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure,
    // in place of a dump of the struct.
    friend void PrintTo(const SuggestCase& c, std::ostream* os) { *os << c.name; }
};

class Suggest : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(Suggest, GivesTheNearestNameWithinReach)
{
    const SuggestCase& c = GetParam();
    const std::vector<std::string> names = {"tamrock/doors/tailstairs_transit",
                                            "tamrock/doors/sparedoor1_transit",
                                            "tamrock/doors/sparedoor2_transit", "check", "live"};
    EXPECT_EQ(zsim::nearestName(c.word, names, c.most).value_or(""), c.expected);
}

// The limits are chosen to pin how distance is counted. "chekc" with 1 passes only if swapping two
// neighbours is one step, since as two replaced letters it would cost 2. "LIVE" with 0 passes only
// if case costs nothing. "sparedoor_transit" is one missing digit away from both spare doors, so
// the earlier entry in names has to win.
const SuggestCase kSuggestions[] = {
    {"a_letter_left_out", "tamrock/doors/tailstair_transit", 3, "tamrock/doors/tailstairs_transit"},
    {"two_neighbours_swapped", "chekc", 1, "check"},
    {"case_is_ignored", "LIVE", 0, "live"},
    {"the_first_of_a_tie", "tamrock/doors/sparedoor_transit", 3, "tamrock/doors/sparedoor1_transit"},
    {"nothing_within_reach", "plot", 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Words, Suggest, ::testing::ValuesIn(kSuggestions),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reading the aircraft -------------------------------------------------

// An aircraft folder of its own for each test, removed when it ends.
class ScratchAircraft {
public:
    ScratchAircraft()
    {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter separates
        // the folders made within one process.
        folder_ = fs::temp_directory_path() /
                  ("zlv-aircraft-" + std::to_string(processId()) + "-" + std::to_string(counter++));
        fs::create_directories(folder_);
    }
    ~ScratchAircraft()
    {
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const fs::path& folder() const { return folder_; }
    void write(const std::string& name, const std::string& text) const
    {
        fs::create_directories((folder_ / name).parent_path());
        // Binary mode keeps the bytes as given. Text mode on Windows would turn each \n into \r\n,
        // changing the sizes and line ends the tests rely on.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

private:
    fs::path folder_;
};

const std::string kHeader = "A\r\n800\r\nOBJ\r\n\r\n";

// A real object is tens of megabytes of vertices with a few animation lines
// among them: each is found at its line, and lines past the longest the
// reader keeps do not lose the lines after them.
TEST(AircraftScan, FindsEveryNameAtItsLineInABigObject)
{
    ScratchAircraft a;
    std::string text = kHeader;
    // Counts the lines written so far, starting with the header's four. In the first block the
    // vertices bring it to 5004, the animation is recorded as 5005 and the long line makes 5006,
    // so the second block's animation is at 10007.
    long line = 4;
    std::vector<long> expected;
    for (int block = 0; block < 40; ++block) {
        for (int v = 0; v < 5000; ++v, ++line)
            text += "VT 0.123456 0.654321 -1.250000 0.000000 1.000000 0.000000 0.5 0.5\r\n";
        text += "ANIM_rotate 1 0 0 0 90 0 99 tamrock/doors/tailstairs_transit\r\n";
        expected.push_back(++line);
        // An overlong line that also holds a matching name: it must add no reference, yet still
        // count as one line, or every later block's number would be off.
        text += "# " + std::string(10000, 'x') + " ANIM_hide 0 0 tamrock/doors/x\r\n";
        ++line;
    }
    a.write("objects/big.obj", text);
    // Guards the test's own premise: 200,000 vertex lines of 67 bytes are about 13.4 million
    // bytes, so the object stays big if the loops are changed.
    ASSERT_GT(text.size(), 10u * 1024 * 1024);
    const zsim::AircraftScan scan = zsim::scanAircraft(a.folder().u8string(), "tamrock/doors/", nullptr);
    EXPECT_EQ(scan.objects, std::vector<std::string>{"objects/big.obj"});
    EXPECT_EQ(scan.bytes, text.size());
    std::vector<long> lines;
    for (const zsim::NameReference& r : scan.references) {
        EXPECT_EQ(r.name, "tamrock/doors/tailstairs_transit");
        // Of the numbers on the animation line only the last two, the dataref's values, are kept.
        // The axis 1 0 0 and the angles 0 and 90 are left out.
        EXPECT_EQ(r.values, (std::vector<double>{0, 99}));
        lines.push_back(r.line);
    }
    EXPECT_EQ(lines, expected);
}

// Every form that names one of ours, and those that look alike but do not.
TEST(AircraftScan, ReadsTheFormsThatNameADatarefOrACommand)
{
    ScratchAircraft a;
    a.write(
        "cockpit.obj",
        kHeader +
            "ANIM_rotate 1 0 0 0 90\n"                     // fixed: no dataref
            "ANIM_trans 0 0 0 1 0 0\n"                     // fixed
            "ANIM_trans 0 0 0 1 0 0 0 99 sim/cockpit/x\n"  // not ours
            "ANIM_trans\t0 0 0 1 0 0 10 20\ttamrock/doors/a\n"
            "ANIM_show 5 9 tamrock/doors/b\n"
            "ANIM_rotate_begin 0 0 1 sim/x\n"
            "ANIM_rotate_key 0 0\n"  // a key of a block not ours
            "ANIM_rotate_end\n"
            "ANIM_trans_begin tamrock/doors/c\n"
            "ANIM_trans_key 3 0 0 0\n"
            "ANIM_trans_key 7 0 0 1\n"
            "ANIM_keyframe_loop 50\n"
            "ANIM_trans_end\n"
            "ATTR_manip_command_axis hand 0 1 0 tamrock/doors/d tamrock/doors/e A tooltip, tamrock/doors/f\n"
            "ATTR_manip_drag_rotate hand 0 0 0 0 0 1 0 90 0 1 tamrock/doors/g tamrock/doors/h tip\n"
            "ATTR_manip_wheel 1\n"
            "ATTR_manip_noop\n"
            "ATTR_manip_other hand tamrock/doors/i\n");
    const zsim::AircraftScan scan = zsim::scanAircraft(a.folder().u8string(), "tamrock/doors/", nullptr);
    std::vector<std::string> seen;
    for (const zsim::NameReference& r : scan.references) {
        std::ostringstream s;
        // Flattens a reference to line, form, name, use, values and loop, so one comparison covers
        // all fields and their order. The use is printed as its number, so reordering that enum's
        // members changes the expected strings.
        s << r.line << " " << r.form << " " << r.name << " " << int(r.use);
        for (double v : r.values)
            s << " " << v;
        if (r.loop)
            s << " loop " << *r.loop;
        seen.push_back(s.str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "8 ANIM_trans tamrock/doors/a 0 10 20",
                        "9 ANIM_show tamrock/doors/b 1 5 9",
                        "13 ANIM_trans_begin tamrock/doors/c 0 3 7 loop 50",
                        "18 ATTR_manip_command_axis tamrock/doors/d 2",
                        "18 ATTR_manip_command_axis tamrock/doors/e 2",
                        "18 ATTR_manip_command_axis tamrock/doors/f 2",
                        "19 ATTR_manip_drag_rotate tamrock/doors/g 3",
                        "19 ATTR_manip_drag_rotate tamrock/doors/h 3",
                    }));
}

// Whatever else lies in the folder, each file that cannot be read as an
// object gives one line, and the rest are read.
TEST(AircraftScan, AFileThatIsNoObjectIsOneLineAndTheRestAreRead)
{
    ScratchAircraft a;
    // The literal is split because \x7f followed directly by E would be read as one longer hex
    // escape. The explicit length 10 keeps the trailing zero bytes, where a plain C string would
    // stop at the first.
    a.write("a.obj", std::string("\x7f"
                                 "ELF\x02\x01\x01\0\0\0",
                                 10));
    a.write("b.OBJ", kHeader + "ANIM_show 0 0 tamrock/doors/x\n");
    a.write("c.obj", "");
    a.write("d.obj", kHeader + "ANIM_show 0 0 tamrock/doors/y\n" + std::string("\0\0\0\0", 4) + "\n");
    a.write("sub/e.obj", "v 0 0 0\n");
#if !defined(_WIN32)
    // Opening a pipe that has no writer blocks, so a scan that tried to read this one would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo((a.folder() / "f.obj").c_str(), 0600), 0);
    // Points back at the aircraft's own folder. A scan that followed it would meet the same
    // objects again under longer paths, and the exact lists below would not match.
    fs::create_directory_symlink(a.folder(), a.folder() / "sub" / "loop");
#endif
    const zsim::AircraftScan scan = zsim::scanAircraft(a.folder().u8string(), "tamrock/doors/", nullptr);
    std::vector<std::string> unread;
    for (const zsim::UnreadFile& u : scan.unread)
        unread.push_back(u.file);
#if !defined(_WIN32)
    EXPECT_EQ(unread, (std::vector<std::string>{"a.obj", "c.obj", "d.obj", "f.obj", "sub/e.obj"}));
#else
    EXPECT_EQ(unread, (std::vector<std::string>{"a.obj", "c.obj", "d.obj", "sub/e.obj"}));
#endif
    // b.OBJ shows that the extension's case does not matter. d.obj is listed as unread for its
    // zero bytes, yet the reference found before them is kept.
    ASSERT_EQ(scan.references.size(), 2u);
    EXPECT_EQ(scan.references[0].name, "tamrock/doors/x");
    EXPECT_EQ(scan.references[1].name, "tamrock/doors/y");
}

// --- the findings, a line of an object at a time ---------------------------

struct FindingCase {
    const char* name;
    std::string object;                 // the lines of objects/part.obj after its header, which starts line 5
    std::string setup;                  // the aircraft's own Zelvane.ini; empty: none
    std::vector<std::string> findings;  // every finding line of the report, in its order
    std::string acf = {};               // Part.acf, when there is one
    friend void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }
};

class AircraftFindings : public ::testing::TestWithParam<FindingCase> {};

TEST_P(AircraftFindings, AreTheReportsLines)
{
    const FindingCase& c = GetParam();
    ScratchAircraft a;
    a.write("objects/part.obj", kHeader + c.object);
    if (!c.setup.empty())
        a.write("plugins/Zelvane/Zelvane.ini", c.setup);
    if (!c.acf.empty())
        a.write("Part.acf", c.acf);
    zsim::CheckReport report;
    std::string error;
    ASSERT_EQ(zsim::checkAircraft(kPlugin, a.folder().u8string(), std::nullopt, "", report, error),
              zsim::kExitOk)
        << error;
    ASSERT_TRUE(report.aircraft);
    std::vector<std::string> lines;
    std::istringstream text(zsim::aircraftText(*report.aircraft));
    bool findings = false;
    for (std::string line; std::getline(text, line);) {
        if (findings && line.rfind("    ", 0) == 0)
            lines.push_back(line.substr(4));
        findings = findings || line.find(" in the aircraft") != std::string::npos;
    }
    EXPECT_EQ(lines, c.findings);
}

// The tail stairs given an interval and a key, so that a row shows only
// what its own lines make.
const std::string kStairsSetup = "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\nTAILSTAIRSHOTKEY = F5\n";
const std::string kStairsTurn = "ANIM_rotate 1 0 0 0 90 0 99 tamrock/doors/tailstairs_transit\n";

const FindingCase kFindings[] = {
    // The simulator's names are case-sensitive, so the stairs are not animated.
    {"a_name_in_the_wrong_case",
     "ANIM_rotate 1 0 0 0 90 0 99 Tamrock/Doors/TailStairs_Transit\n",
     kStairsSetup,
     {"objects/part.obj:5: error: ANIM_rotate reads Tamrock/Doors/TailStairs_Transit, which the plug-in does not "
      "publish (the simulator's names are case-sensitive); did you mean tamrock/doors/tailstairs_transit?",
      "warning: tailstairs has a hotkey (F5 DOWN) but no animation: nothing in the aircraft reads "
      "tamrock/doors/tailstairs_transit"}},
    {"a_name_in_the_wrong_case_in_the_acf",
     kStairsTurn,
     kStairsSetup,
     {"Part.acf:4: error: the .acf names Tamrock/Doors/tailstairs_toggle, which is no dataref or command of the "
      "plug-in (the simulator's names are case-sensitive); did you mean tamrock/doors/tailstairs_toggle?"},
     "I\n1100 Version\nACF\nP _gear/2/_gear_door_dref Tamrock/Doors/tailstairs_toggle\n"},
    {"a_hide_range_written_as_a_ratio",
     "ANIM_hide 0.5 1.2 tamrock/doors/tailstairs_transit\n" + kStairsTurn,
     kStairsSetup,
     {"objects/part.obj:5: warning: ANIM_hide 0.5 1.2 for tamrock/doors/tailstairs_transit: a range as a ratio of "
      "the run, but the dataref runs 0 to 99, so the object is hidden at step 1 only (as a ratio of 99 steps: "
      "ANIM_hide 49.5 99)"}},
    {"a_show_range_written_as_a_ratio",
     "ANIM_show 0 1 tamrock/doors/tailstairs_transit\n" + kStairsTurn,
     kStairsSetup,
     {"objects/part.obj:5: warning: ANIM_show 0 1 for tamrock/doors/tailstairs_transit: a range as a ratio of the "
      "run, but the dataref runs 0 to 99, so the object is shown at steps 0 and 1 only (as a ratio of 99 steps: "
      "ANIM_show 0 99)"}},
    // Hiding a part while it is closed is no ratio, however it is written.
    {"a_range_of_step_0_alone",
     "ANIM_hide 0 0 tamrock/doors/tailstairs_transit\nANIM_hide -1 0.5 tamrock/doors/tailstairs_transit\n" +
         kStairsTurn,
     kStairsSetup,
     {}},
    // Keyed within about -1..1 is a ratio, and its start below 0 is never drawn.
    {"keys_within_about_minus_one_to_one",
     "ANIM_trans_begin tamrock/doors/tailstairs_transit\nANIM_trans_key -0.5 0 0 0\nANIM_trans_key 1 0 1 0\n"
     "ANIM_trans_end\n",
     kStairsSetup,
     {"objects/part.obj:5: warning: ANIM_trans_begin keys tamrock/doors/tailstairs_transit from -0.5 to 1: keyed as "
      "a ratio: the part moves in its first step (the dataref runs 0 to 99)",
      "objects/part.obj:5: warning: ANIM_trans_begin keys tamrock/doors/tailstairs_transit from -0.5 to 1, reaching "
      "outside 0..99 (values the dataref never takes): the animation's start at -0.5 is never drawn"}},
    {"keys_just_past_one",
     "ANIM_rotate 1 0 0 0 90 0 1.2 tamrock/doors/tailstairs_transit\n",
     kStairsSetup,
     {"objects/part.obj:5: warning: ANIM_rotate keys tamrock/doors/tailstairs_transit from 0 to 1.2: keyed as a "
      "ratio: the part moves in its first 2 steps (the dataref runs 0 to 99)"}},
    // An index is one finding; the ratio keying of the same line another,
    // and the part is animated all the same.
    {"an_index_hides_nothing_else_on_its_line",
     "ANIM_rotate 1 0 0 0 90 0 1 tamrock/doors/tailstairs_transit[0]\n",
     kStairsSetup,
     {"objects/part.obj:5: error: ANIM_rotate reads tamrock/doors/tailstairs_transit[0], but "
      "tamrock/doors/tailstairs_transit is an int, which has no index: name it without [0]",
      "objects/part.obj:5: warning: ANIM_rotate keys tamrock/doors/tailstairs_transit[0] from 0 to 1: keyed as a "
      "ratio: the part moves in its first step (the dataref runs 0 to 99)"}},
    {"no_setup_file",
     "ANIM_rotate 1 0 0 0 90 0 99 tamrock/doors/boarding_door_transit\n",
     "",
     {"error: boarding_door is animated (objects/part.obj line 5) but there is no Zelvane.ini to give it a step "
      "interval: it never moves",
      "warning: boarding_door is animated (objects/part.obj line 5) but has neither a handle nor a hotkey: the "
      "pilot cannot move it"}},
};

INSTANTIATE_TEST_SUITE_P(Lines, AircraftFindings, ::testing::ValuesIn(kFindings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the fixtures, as an author runs the check ----------------------------

// The check run from the fixtures' folder, so that every path it prints is
// the same on every machine.
ProgramResult checkFixture(const std::string& name, const std::string& extra)
{
    std::string args;
    // Only the first line of the .args file is used, and it goes into the command unquoted so that
    // it can hold several options. Without such a file args stays empty.
    std::getline(std::ifstream(kAircraftData / (name + ".args")), args);
#if defined(_WIN32)
    // Plain cd on Windows does not change the drive, hence /d. With && the check does not run if
    // the folder cannot be entered.
    const std::string cd = "cd /d " + quoted(kAircraftData.u8string()) + " && ";
#else
    const std::string cd = "cd " + quoted(kAircraftData.u8string()) + " && ";
#endif
    // The fixture's name is not quoted, so its folder must not have spaces in its name. The extra
    // text must begin with its own space, as " --json" does.
    return runProgram(cd + kSim + " check --aircraft " + name + " " + args + " --plugin " + quoted(kPlugin) +
                      extra);
}

void compareWithBaseline(const std::string& out, const fs::path& expected)
{
    // Setting the variable to anything rewrites the stored report first, so the comparison after
    // it passes. The temporary stream is closed at the end of its statement, before the file is
    // read back.
    if (std::getenv("ZLV_UPDATE_BASELINES") != nullptr)
        std::ofstream(expected, std::ios::binary) << out;
    EXPECT_EQ(out, readFile(expected));
}

TEST(AircraftFixtures, EachGivesItsExactReport)
{
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(kAircraftData)) {
        // Folders ending in .root sit beside the fixtures but are not run as aircraft. Every other
        // folder here is, and needs a .expected file next to it.
        if (!entry.is_directory() || entry.path().extension() == ".root")
            continue;
        ++seen;
        const std::string name = entry.path().filename().u8string();
        SCOPED_TRACE(name);
        const ProgramResult r = checkFixture(name, "");
        compareWithBaseline(r.out, kAircraftData / (name + ".expected"));
        EXPECT_EQ(r.err, "");
        // The report's last line gives the status the program exits with.
        EXPECT_NE(r.out.find("(exit status " + std::to_string(r.status) + ")\n"), std::string::npos) << r.out;
        const fs::path json = kAircraftData / (name + ".json.expected");
        if (fs::exists(json)) {
            const ProgramResult j = checkFixture(name, " --json");
            compareWithBaseline(j.out, json);
            EXPECT_EQ(j.status, r.status);
            EXPECT_EQ(nlohmann::json::parse(j.out)["status"], j.status);
        }
    }
    // Without this, an empty data folder would let the test pass having compared nothing.
    EXPECT_GE(seen, 5);
}

// The mistakes fixture's report is the example the authors' document shows.
TEST(AircraftFixtures, MatchTheAuthorsDocumentExample)
{
    const ProgramResult r = checkFixture("mistakes", "");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(documentShows(ZLV_AUTHORS_DOC, codeBlock(r.out)))
        << "docs/authors.md's aircraft example is out of date";
}

// The authors' document's snippets, an animation keyed 0 to 99 and a
// command manipulator, make an object the check finds nothing wrong with.
TEST(AircraftFixtures, TheAuthorsDocumentSnippetsAreClean)
{
    std::string object = kHeader, line;
    std::istringstream doc(readFile(ZLV_AUTHORS_DOC));
    bool inAnimation = false;
    int taken = 0;
    while (std::getline(doc, line)) {
        // The flag is set before the copy and cleared after it, so the ANIM_begin and ANIM_end
        // lines are both taken. Both are matched whole, with exactly four spaces, so a nested pair
        // indented further does not end the snippet early.
        inAnimation = inAnimation || line == "    ANIM_begin";
        if (inAnimation || line.rfind("    ATTR_manip_command ", 0) == 0) {
            // Removes the document's indent. substr throws on a line shorter than four characters,
            // so a snippet's animation must not contain an empty line.
            object += line.substr(4) + "\n";
            ++taken;
        }
        if (line == "    ANIM_end")
            inAnimation = false;
    }
    // Stops here if the document's layout has changed, since a nearly empty object would say
    // nothing about the snippets.
    ASSERT_GE(taken, 6) << "the snippets are not where this test looks for them";
    ScratchAircraft a;
    a.write("objects/stairs.obj", object);
    a.write("plugins/Zelvane/Zelvane.ini", "[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\n");
    const ProgramResult r = runProgram(kSim + " check --aircraft " + quoted(a.folder().u8string()) +
                                       " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("no errors or warnings in the aircraft"), std::string::npos) << r.out;
    // A clean result alone could mean that nothing was recognised. This row shows that the door
    // was matched to the object and its command, and its spacing is part of the match.
    EXPECT_NE(r.out.find("  tailstairs                 objects/stairs.obj  tailstairs_toggle"),
              std::string::npos)
        << r.out;
}

TEST(AircraftCheck, AFolderThatIsNotThereIsNoFile)
{
    const ProgramResult r = runProgram(kSim + " check --aircraft " + quoted("/nonexistent/aircraft") +
                                       " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("no aircraft folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

#if !defined(_WIN32)
// The check asks the plug-in which file it reads, with the aircraft's copy
// laid out in a root of the check's own; a copy the check cannot read is
// still the one the plug-in finds there, named with what is wrong with it.
TEST(AircraftCheck, AnAircraftsCopyThatIsNoFileIsNamedWithWhatIsWrong)
{
    ScratchAircraft a;
    a.write("Ostrava.acf", "I\n1100 Version\n");
    fs::create_directories(a.folder() / "plugins" / "Zelvane");
    const fs::path copy = a.folder() / "plugins" / "Zelvane" / "Zelvane.ini";
    ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
    const ProgramResult r = runProgram(kSim + " check --aircraft " + quoted(a.folder().u8string()) +
                                       " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zelvane-sim check: " + copy.generic_u8string() +
                  " is not a regular file (a FIFO or a device, say); the plug-in takes it for no file\n");
}
#endif

#if !defined(_WIN32)
// The roots the check makes for itself, among them the one its timings
// share and the one holding the aircraft's copy, are gone when it ends.
TEST(AircraftCheck, LeavesNothingInTheTemporaryFolder)
{
    ScratchAircraft a;
    const fs::path tmp = a.folder() / "tmp";
    fs::create_directories(tmp);
    const ProgramResult r =
        runProgram("TMPDIR=" + quoted(tmp.u8string()) + " " + kSim + " check --aircraft " +
                   quoted((kAircraftData / "precedence").u8string()) + " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("precedence/plugins/Doors/Zelvane.ini (the aircraft's own)"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_empty(tmp));
}

// In a temporary root so deep that the plug-in cannot tell its own
// folder, it would find no copy beside it; the check says so rather than
// blame the aircraft.
TEST(AircraftCheck, ATemporaryFolderTooDeepForThePluginsOwnPathIsRefused)
{
    ScratchAircraft a;
    const fs::path tmp = a.folder() / std::string(200, 't');
    fs::create_directories(tmp);
    const ProgramResult r =
        runProgram("TMPDIR=" + quoted(tmp.u8string()) + " " + kSim + " check --aircraft " +
                   quoted((kAircraftData / "precedence").u8string()) + " --plugin " + quoted(kPlugin));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zelvane-sim check: TMPDIR is too long for the plug-in: in the temporary root " +
                              tmp.u8string(),
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("bytes it takes; set TMPDIR to a shorter folder\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp));
}
#endif

TEST(AircraftCheck, RootGoesWithAircraft)
{
    const ProgramResult r = runProgram(kSim + " check " + quoted(ZLV_TEST_DATA "/check/example.ini") +
                                       " --root /tmp --plugin " + quoted(kPlugin));
    // Using --root without --aircraft is a wrong command line and has its own status, distinct
    // from the 2 given for a missing folder or for the mistakes fixture.
    EXPECT_EQ(r.status, 64) << r.out << r.err;
}

}  // namespace
