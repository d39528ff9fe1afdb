// zelvane-sim plot: the figure's data read back from the SVG (each line's
// points turned into time and position, each press mark's attributes) must
// tell the same session the script's own transcript tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SetupFolder.h"
#include "RunProgram.h"
#include "sim/FlightLoops.h"
#include "TestPlugin.h"

namespace fs = std::filesystem;

namespace {

// The longest frame at the default 60 frames a second.
constexpr double kLongestFrame = (1.0 + zsim::kFrameSpread) / 60.0;

const std::string kSim = quoted(ZLV_SIM_PATH);
const std::string kPlugin = quoted(zlvtest::pluginPath());

struct Point {
    double time;
    int value;
};

struct Mark {
    double time;  // of the down message
    std::string key, modifiers;
    int bindings;  // calls its messages made
    double held;   // from down to up
};

struct CommandMark {
    double time;
    std::string command;
    double held;
    int handlers;
};

struct ClickMark {
    double time;
    std::string item;
};

struct Figure {
    std::map<std::string, std::vector<std::vector<Point>>> parts;  // by dataref
    std::map<std::string, std::string> names;                      // dataref -> data-part
    std::map<std::string, int> atRest;                             // dataref -> data-at-rest
    std::vector<std::string> labels;                               // the legend's lines, in order
    std::vector<std::string> restLabels;                           // the legend's parts at rest
    std::vector<Mark> presses;
    std::vector<CommandMark> commands;
    std::vector<ClickMark> clicks;
    double endTime = -1;

    // The position a part's line shows at a frame time, given to the
    // millisecond as the transcript gives it: the line drawn through the
    // points, not just the points.
    std::optional<int> at(const std::string& dataref, double time) const
    {
        const double slack = 5e-4;
        auto it = parts.find(dataref);
        if (it == parts.end())
            return std::nullopt;
        for (const auto& stretch : it->second) {
            if (stretch.empty() || time < stretch.front().time - slack || time > stretch.back().time + slack)
                continue;
            for (std::size_t k = 0; k < stretch.size(); ++k) {
                if (std::fabs(stretch[k].time - time) <= slack)
                    return stretch[k].value;
                if (k + 1 < stretch.size() && stretch[k].time < time && time < stretch[k + 1].time) {
                    const double f = (time - stretch[k].time) / (stretch[k + 1].time - stretch[k].time);
                    return static_cast<int>(
                        std::lround(stretch[k].value + f * (stretch[k + 1].value - stretch[k].value)));
                }
            }
        }
        return std::nullopt;
    }
};

std::string attr(const std::string& tag, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(tag, m, std::regex(" " + name + "=\"([^\"]*)\"")))
        return m[1];
    return "";
}

Figure readFigure(const std::string& svg)
{
    Figure f;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex("<svg [^>]*>")));
    const std::string root = m[0];
    double a = 0, b = 1, c = 0, d = 1;
    std::istringstream(attr(root, "data-time-to-x")) >> a >> b;
    std::istringstream(attr(root, "data-position-to-y")) >> c >> d;
    EXPECT_NE(b, 0.0);
    EXPECT_NE(d, 0.0);
    f.endTime = std::stod(attr(root, "data-end-time"));

    // Found by hand: a polyline's points are far longer than std::regex,
    // which recurses once a character, can take.
    const std::string open = "<g class=\"part\"", pointsAttr = "<polyline points=\"";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
        const std::string body = svg.substr(at, svg.find("</g>", at) - at);
        const std::string dataref = attr(tag, "data-dataref");
        f.names[dataref] = attr(tag, "data-part");
        if (const std::string rest = attr(tag, "data-at-rest"); !rest.empty()) {
            f.atRest[dataref] = std::stoi(rest);
            EXPECT_NE(tag.find(" visibility=\"hidden\""), std::string::npos) << tag;
        }
        auto& stretches = f.parts[dataref];
        for (std::size_t p = body.find(pointsAttr); p != std::string::npos;
             p = body.find(pointsAttr, p + 1)) {
            const std::size_t from = p + pointsAttr.size();
            std::vector<Point> points;
            std::istringstream in(body.substr(from, body.find('"', from) - from));
            std::string pair;
            while (in >> pair) {
                const double x = std::stod(pair.substr(0, pair.find(',')));
                const double y = std::stod(pair.substr(pair.find(',') + 1));
                const double value = (y - c) / d;
                EXPECT_NEAR(value, std::round(value), 1e-3) << pair;
                points.push_back({(x - a) / b, static_cast<int>(std::lround(value))});
            }
            stretches.push_back(points);
        }
    }
    const std::regex label("<g class=\"label\" data-part=\"([^\"]*)\">");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it)
        f.labels.push_back((*it)[1]);
    const std::regex rest("<g class=\"at-rest\" data-part=\"([^\"]*)\">");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rest); it != std::sregex_iterator(); ++it)
        f.restLabels.push_back((*it)[1]);
    const std::regex command("<g class=\"command\"[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), command); it != std::sregex_iterator();
         ++it) {
        const std::string tag = (*it)[0];
        f.commands.push_back({std::stod(attr(tag, "data-time")), attr(tag, "data-command"),
                              std::stod(attr(tag, "data-held")), std::stoi(attr(tag, "data-handlers"))});
    }
    const std::regex click("<g class=\"click\"[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), click); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[0];
        f.clicks.push_back({std::stod(attr(tag, "data-time")), attr(tag, "data-menu-item")});
    }
    const std::regex press("<g class=\"press\"[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), press); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[0];
        f.presses.push_back({std::stod(attr(tag, "data-time")), attr(tag, "data-key"),
                             attr(tag, "data-modifiers"), std::stoi(attr(tag, "data-bindings")),
                             std::stod(attr(tag, "data-held"))});
    }
    return f;
}

// What the transcript says: every value shown or read, and every press.
struct Reading {
    double time;
    std::string dataref;
    int value;
};

struct Transcript {
    std::vector<Reading> readings;
    std::vector<Mark> presses;
    std::vector<CommandMark> commands;  // held: as the script asked, 0 for a click
    double endTime = 0;
};

// The calls a press line's messages made: the bindings its down and up
// parts name, and the times its repeats called theirs.
int callsOf(const std::string& messages)
{
    const std::regex quotedName("\"[^\"]*\"");
    const std::regex repeatCalls(" ([0-9]+) times?$");
    int calls = 0;
    std::istringstream parts(messages);
    for (std::string part; std::getline(parts, part, ';');) {
        std::smatch r;
        if (part.find("repeat") != std::string::npos)
            calls += std::regex_search(part, r, repeatCalls) ? std::stoi(r[1]) : 0;
        else
            calls += static_cast<int>(std::distance(
                std::sregex_iterator(part.begin(), part.end(), quotedName), std::sregex_iterator()));
    }
    return calls;
}

Transcript readTranscript(const std::string& out)
{
    Transcript t;
    std::istringstream in(out);
    std::string line;
    double shownAt = -1;
    const std::regex stamped("^ *([0-9.]+)  (.*)$");
    const std::regex read("^read (\\S+) = (-?[0-9]+)$");
    // "press F5 -> down: "00"; up: nothing", "press F5 for 0.5 -> down: ...;
    // 1 repeat: "00" 1 time; up: nothing".
    const std::regex pressed("^press (\\S+)(?: ([A-Z0-9+]+))?(?: for ([0-9.]+))? -> (.*)$");
    const std::regex shown("^ {11}(tamrock/\\S+) = (-?[0-9]+)$");
    const std::regex commanded("^(command|hold) (\\S+)(?: ([0-9.]+))? -> ([0-9]+) handlers?$");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, shown) && shownAt >= 0) {
            t.readings.push_back({shownAt, m[1], std::stoi(m[2])});
            continue;
        }
        if (!std::regex_match(line, m, stamped))
            continue;
        const double time = std::stod(m[1]);
        const std::string what = m[2];
        t.endTime = time;
        shownAt = what == "show" ? time : -1;
        if (std::regex_match(what, m, read))
            t.readings.push_back({time, m[1], std::stoi(m[2])});
        else if (std::regex_match(what, m, pressed)) {
            // The line is stamped after the key's up message: a tap's one
            // frame, or as long as it was held.
            const double held = m[3].matched ? std::stod(m[3]) : 0.0;
            t.presses.push_back({time, m[1], m[2], callsOf(m[4]), held});
        } else if (std::regex_match(what, m, commanded))
            // The line is stamped after the command's frames have run.
            t.commands.push_back({time, m[2], m[1] == "hold" ? std::stod(m[3]) : 0.0, std::stoi(m[4])});
    }
    return t;
}

class PlotRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::temp_directory_path() / ("zlv-plot-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(setupFolderUnder(base / "root"));
    }
    void TearDown() override { fs::remove_all(base); }

    ProgramResult plot(const std::string& setup, const std::string& script, const std::string& extra = "")
    {
        std::ofstream(setupFileUnder(base / "root")) << setup;
        std::ofstream(base / "session.zsim") << script;
        return runProgram(kSim + " plot " + quoted((base / "session.zsim").string()) + " --svg " +
                          quoted(svgPath()) + " --root " + quoted((base / "root").string()) +
                          (extra.find("--plugin") == std::string::npos ? " --plugin " + kPlugin : "") +
                          extra);
    }
    std::string svgPath() const { return (base / "session.svg").string(); }

    fs::path base;
};

const char* const kSetup =
    "[CONFIG]\n"
    "TAILSTAIRSTRANSITTIME = 0.01\nTAILSTAIRSHOTKEY = F5\n"
    "BOARDINGDOORTRANSITTIME = 0.05\nBOARDINGDOORHOTKEY = B\nBOARDINGDOORHOTKEYMODIFIERS = SHIFT\n"
    "SPAREDOOR2TRANSITTIME = -3\nSPAREDOOR2HOTKEY = F6\n";

// Frame rates that do and do not divide the intervals, a reversal, an
// unbound press, and a stop and start in the middle.
const char* const kScript =
    "press F5\n"
    "press B SHIFT\n"
    "run 0.45\n"
    "read tamrock/doors/tailstairs_transit\n"
    "press F6\n"
    "run 0.3\n"
    "show\n"
    "press F5\n"
    "press Q\n"
    "run 0.25\n"
    "show\n"
    "stop\n"
    "run 0.5\n"
    "start\n"
    "press F5 for 0.6\n"
    "press B SHIFT\n"
    "run 1.2\n"
    "show\n"
    "hold tamrock/doors/sparedoor2_open 0.25\n"
    "command tamrock/doors/cargo_bay_door_open\n"
    "run 6\n"
    "show\n";

// How long the figure shows a press or a command held: a tap or a click
// one frame; a key held (asked > 0) from the time asked to a frame beyond
// it; a command held the whole frames nearest the time asked, each of them
// a frame of its own length.
void expectHeld(double shown, double asked, int fps, bool key)
{
    const double longest = (1.0 + zsim::kFrameSpread) / fps;
    if (asked <= 0) {
        EXPECT_NEAR(shown, 1.0 / fps, zsim::kFrameSpread / fps + 1e-6);
    } else if (key) {
        EXPECT_GE(shown, asked - 1e-6);
        EXPECT_LT(shown, asked + longest);
    } else {
        EXPECT_NEAR(shown, asked, 0.5 / fps + asked * zsim::kFrameSpread + 1e-6);
    }
}

TEST_F(PlotRun, TheFigureTellsTheSessionTheTranscriptTells)
{
    for (int fps : {60, 45}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        ProgramResult r = plot(kSetup, kScript, " --fps " + std::to_string(fps));
        ASSERT_EQ(r.status, 0) << r.err;
        const Figure f = readFigure(readFile(svgPath()));
        const Transcript t = readTranscript(r.out);

        ASSERT_EQ(f.parts.size(), 9u);
        std::vector<std::string> names;
        for (const auto& [dataref, name] : f.names)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        // Every part labelled, as a line or as at rest; at rest exactly
        // those whose position never changed.
        std::vector<std::string> labels = f.labels;
        labels.insert(labels.end(), f.restLabels.begin(), f.restLabels.end());
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, names);
        EXPECT_EQ(f.labels.size(), 3u);  // the tail stairs, the boarding door, the second spare door
        for (const auto& [dataref, stretches] : f.parts) {
            bool still = true;
            for (const auto& stretch : stretches)
                for (const Point& point : stretch)
                    still = still && point.value == stretches.front().front().value;
            EXPECT_EQ(f.atRest.count(dataref) == 1, still) << dataref;
            const auto& rest = f.restLabels;
            EXPECT_EQ(std::find(rest.begin(), rest.end(), f.names.at(dataref)) != rest.end(), still)
                << dataref;
        }
        // The cargo bay door's command reached its handler; with no
        // interval the door stays where it is.
        EXPECT_EQ(f.atRest.count("tamrock/doors/cargo_bay_door_transit"), 1u);

        ASSERT_EQ(f.commands.size(), t.commands.size());
        ASSERT_EQ(f.commands.size(), 2u);
        for (std::size_t i = 0; i < t.commands.size(); ++i) {
            EXPECT_EQ(f.commands[i].command, t.commands[i].command);
            EXPECT_EQ(f.commands[i].handlers, t.commands[i].handlers);
            expectHeld(f.commands[i].held, t.commands[i].held, fps, false);
            EXPECT_NEAR(f.commands[i].time + f.commands[i].held, t.commands[i].time, 5e-4);
        }

        ASSERT_GT(t.readings.size(), 30u);
        for (const Reading& reading : t.readings)
            EXPECT_EQ(f.at(reading.dataref, reading.time), reading.value)
                << reading.dataref << " at " << reading.time;

        ASSERT_EQ(f.presses.size(), t.presses.size());
        ASSERT_EQ(f.presses.size(), 7u);
        for (std::size_t i = 0; i < t.presses.size(); ++i) {
            expectHeld(f.presses[i].held, t.presses[i].held, fps, true);
            EXPECT_NEAR(f.presses[i].time + f.presses[i].held, t.presses[i].time, 5e-4);
            EXPECT_EQ(f.presses[i].key, t.presses[i].key);
            EXPECT_EQ(f.presses[i].modifiers, t.presses[i].modifiers);
            EXPECT_EQ(f.presses[i].bindings, t.presses[i].bindings);
        }
        EXPECT_NEAR(f.endTime, t.endTime, 5e-4);

        // The stop breaks every line; each stretch runs forward in time.
        for (const auto& [dataref, stretches] : f.parts) {
            ASSERT_EQ(stretches.size(), 2u) << dataref;
            // Five taps of a frame each and three waits before the stop,
            // each wait ending at the first frame after it; the last
            // sample comes at most a frame before the stop.
            const double shortest = (1.0 - zsim::kFrameSpread) / fps, longest = (1.0 + zsim::kFrameSpread) / fps;
            EXPECT_GE(stretches[0].back().time, 1.0 + 4.0 * shortest - 1e-4) << dataref;
            EXPECT_LT(stretches[0].back().time, 1.0 + 8.0 * longest) << dataref;
            EXPECT_GE(stretches[1].front().time, stretches[0].back().time + 0.5) << dataref;
            EXPECT_LT(stretches[1].front().time, stretches[0].back().time + 0.5 + 3.0 * longest) << dataref;
            EXPECT_NEAR(stretches[1].back().time, t.endTime, 5e-4) << dataref;
            for (const auto& stretch : stretches)
                for (std::size_t k = 1; k < stretch.size(); ++k)
                    EXPECT_LT(stretch[k - 1].time, stretch[k].time) << dataref;
        }
    }
}

TEST_F(PlotRun, AScriptErrorStillLeavesThePictureOfWhatRan)
{
    ProgramResult r = plot(kSetup, "press F5\nrun 0.5\nfly\nrun 1\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("3: unknown command \"fly\""), std::string::npos) << r.err;
    const Figure f = readFigure(readFile(svgPath()));
    // The tap's frame, then the first frame after half a second.
    EXPECT_GE(f.endTime, 0.5);
    EXPECT_LT(f.endTime, 0.5 + 2 * kLongestFrame);
    EXPECT_EQ(f.at("tamrock/doors/tailstairs_transit", 0.5), 30);
}

// Without a setup file the plug-in binds no key: one line says so, where
// the figure alone would show presses that moved nothing.
TEST_F(PlotRun, PressesWithNoSetupFileAreSaidToBindNothing)
{
    std::ofstream(base / "session.zsim") << "press F5\nrun 0.5\npress F6\nrun 0.5\n";
    const std::string run = kSim + " plot " + quoted((base / "session.zsim").string()) + " --svg " +
                            quoted(svgPath()) + " --plugin " + kPlugin;
    ProgramResult r = runProgram(run);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "zelvane-sim plot: no setup file given (--setup FILE), so the plug-in bound no keys and the 2 "
              "presses of the script moved nothing\n");
    // With a setup file that binds them, or none of the presses, nothing is said.
    EXPECT_EQ(plot(kSetup, "press F5\nrun 0.5\n").err, "");
    fs::remove(setupFileUnder(base / "root"));
    std::ofstream(base / "session.zsim") << "run 0.5\n";
    EXPECT_EQ(runProgram(run).err, "");
}

TEST_F(PlotRun, NoPictureWithoutAPluginOrAFile)
{
    ProgramResult r = plot(kSetup, "run 1\n", " --plugin /nonexistent/lin.xpl");
    EXPECT_EQ(r.status, 4);
    EXPECT_FALSE(fs::exists(svgPath()));
    r = runProgram(kSim + " plot " + quoted((base / "session.zsim").string()) + " --plugin " + kPlugin);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("no --svg file"), std::string::npos) << r.err;
}

TEST_F(PlotRun, AnSvgFileThatCannotBeWrittenFailsBeforeTheSession)
{
    std::ofstream(base / "session.zsim") << "run 1\n";
    const fs::path inMissing = base / "no-such-folder" / "session.svg";
    const struct {
        fs::path svg;
        std::string err;
    } cases[] = {
        {inMissing, "zelvane-sim plot: no folder " + (base / "no-such-folder").string() + " to write " +
                        inMissing.string() + " into\n"},
        {base, "zelvane-sim plot: " + base.string() + " is a folder, not a file to write the picture into\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg.string());
        ProgramResult r = runProgram(kSim + " plot " + quoted((base / "session.zsim").string()) + " --svg " +
                                     quoted(c.svg.string()) + " --plugin " + kPlugin);
        EXPECT_EQ(r.status, 73);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");  // no session ran
    }
}

// A reload, by its command or by the plug-in's menu item, is marked with
// its name, in the middle of a part's run, which the reload leaves running.
TEST_F(PlotRun, AReloadIsMarkedWithItsName)
{
    const struct {
        const char* line;
        const char* mark;   // the mark's class
        const char* label;  // its text above the plot
    } cases[] = {
        {"command tamrock/doors/reload_setup", "command", "reload_setup"},
        {"click Plugins/Zelvane/Reload Zelvane.ini", "click", "Reload Zelvane.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramResult r = plot(kSetup, std::string("press F5\nrun 0.5\n") + c.line + "\nrun 1\nlog\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // The file read twice, at the start and by the reload.
        std::size_t reads = 0;
        for (std::size_t at = r.out.find("| Zelvane - parsing setup file"); at != std::string::npos;
             at = r.out.find("| Zelvane - parsing setup file", at + 1))
            ++reads;
        EXPECT_EQ(reads, 2u) << r.out;

        const std::string svg = readFile(svgPath());
        const Figure f = readFigure(svg);
        EXPECT_TRUE(std::regex_search(svg, std::regex(std::string("<g class=\"") + c.mark +
                                                      "\" [^>]*>\\s*<line [^>]*/>\\s*<text [^>]*>" + c.label +
                                                      "</text>")))
            << svg;
        const bool command = std::string(c.mark) == "command";
        ASSERT_EQ(f.commands.size(), command ? 1u : 0u);
        ASSERT_EQ(f.clicks.size(), command ? 0u : 1u);
        if (command) {
            EXPECT_EQ(f.commands[0].command, "tamrock/doors/reload_setup");
            EXPECT_EQ(f.commands[0].handlers, 1);
            EXPECT_GE(f.commands[0].time, 0.5);  // after the tap's frame
            EXPECT_LT(f.commands[0].time, 0.5 + 2 * kLongestFrame);
        } else {
            EXPECT_EQ(f.clicks[0].item, "Plugins/Zelvane/Reload Zelvane.ini");
            EXPECT_GE(f.clicks[0].time, 0.5);
            EXPECT_LT(f.clicks[0].time, 0.5 + 2 * kLongestFrame);
        }
        // The stairs run on through the reload at a step a frame, as they
        // would without it (see AScriptErrorStillLeavesThePictureOfWhatRan),
        // give or take the step the timer's rescheduling from now may shift.
        EXPECT_EQ(f.at("tamrock/doors/tailstairs_transit", 0.5), 30);
        EXPECT_NEAR(f.at("tamrock/doors/tailstairs_transit", 1.5).value_or(-1000), 90, 1);
    }
}

// The authors' document shows the demo's picture; it must be the one plot
// draws now.
TEST(PlotDemo, TheAuthorsDocumentPictureIsCurrent)
{
    EXPECT_NE(readFile(ZLV_AUTHORS_DOC).find("](demo.svg)"), std::string::npos)
        << "docs/authors.md no longer shows docs/demo.svg";
    const fs::path svg = fs::temp_directory_path() / ("zlv-demo-" + std::to_string(::getpid()) + ".svg");
    ProgramResult r = runProgram(kSim + " plot --svg " + quoted(svg.string()) + " --plugin " + kPlugin);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string now = readFile(svg);
    fs::remove(svg);
    if (std::getenv("ZLV_UPDATE_BASELINES") != nullptr)
        std::ofstream(ZLV_DEMO_SVG, std::ios::binary) << now;
    EXPECT_EQ(now, readFile(ZLV_DEMO_SVG)) << "regenerate with: zelvane-sim plot --svg docs/demo.svg";
    // The demo moves the tail stairs out, back part way, out again and home.
    const Figure f = readFigure(now);
    EXPECT_EQ(f.at("tamrock/doors/tailstairs_transit", 5.5), 99);
    EXPECT_EQ(f.at("tamrock/doors/tailstairs_transit", f.endTime), 0);
    EXPECT_EQ(f.at("tamrock/doors/engine_nacelle1_transit", f.endTime), 99);
    // The cargo bay door's command is marked, and the door's line is its
    // own: it opens after the nacelle and its 0.04 s is three frames a step
    // whatever the frames, about 4.95 s from the frame after the command
    // (the frames' jitter over a run is a few hundredths of a second).
    ASSERT_EQ(f.commands.size(), 1u);
    EXPECT_EQ(f.commands[0].command, "tamrock/doors/cargo_bay_door_open");
    EXPECT_EQ(f.atRest.count("tamrock/doors/cargo_bay_door_transit"), 0u);
    EXPECT_EQ(f.at("tamrock/doors/cargo_bay_door_transit", f.commands[0].time), 0);
    EXPECT_LT(f.at("tamrock/doors/cargo_bay_door_transit", f.commands[0].time + 4.85), 99);
    EXPECT_EQ(f.at("tamrock/doors/cargo_bay_door_transit", f.commands[0].time + 5.05), 99);
    // The boarding door's key, held two seconds, sent it out once: its
    // repeats toggle nothing.
    ASSERT_EQ(f.presses.size(), 6u);
    EXPECT_EQ(f.presses[2].key, "F7");
    EXPECT_GE(f.presses[2].held, 2.0);
    EXPECT_LT(f.presses[2].held, 2.0 + kLongestFrame);
    EXPECT_EQ(f.presses[2].bindings, 1);
    // Marked as a span from its press to its release; the taps are not.
    std::smatch root, span;
    ASSERT_TRUE(std::regex_search(now, root, std::regex("data-time-to-x=\"([-0-9.e]+) ([-0-9.e]+)\"")));
    const double x0 = std::stod(root[1]), perSecond = std::stod(root[2]);
    ASSERT_TRUE(std::regex_search(now, span,
                                  std::regex("<g class=\"press\" [^>]*data-key=\"F7\"[^>]*>\\s*<rect "
                                             "class=\"held\" x=\"([-0-9.e]+)\" [^>]*width=\"([-0-9.e]+)\"")))
        << now;
    EXPECT_NEAR(std::stod(span[1]), x0 + f.presses[2].time * perSecond, 0.01);
    EXPECT_NEAR(std::stod(span[2]), f.presses[2].held * perSecond, 0.01);
    std::size_t spans = 0;
    for (std::size_t at = now.find("class=\"held\""); at != std::string::npos;
         at = now.find("class=\"held\"", at + 1))
        ++spans;
    EXPECT_EQ(spans, 1u);
    // 0.03 s is a step every other frame: 60 steps in the two seconds.
    EXPECT_EQ(f.at("tamrock/doors/boarding_door_transit", f.presses[2].time + 2.0), 60);
    EXPECT_EQ(f.at("tamrock/doors/boarding_door_transit", f.endTime), 99);
    // The parts the demo leaves alone are listed, not drawn.
    EXPECT_EQ(f.restLabels.size(), 5u);
}

}  // namespace
