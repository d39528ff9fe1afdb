#include "tools/check/CheckSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/session/Session.h"

namespace zsim {

namespace {

// One part's run in one session: its time, and whether it was watched.
struct SessionRun {
    std::optional<double> seconds;
    bool opened = false;
};

// A stepping timer, known by its function and reference as the host keys
// it, and looked up afresh each frame: positions in the host's list shift
// when a loop is released.
struct LoopKey {
    XPLMFlightLoop_f fn = nullptr;
    void* refcon = nullptr;
};

// How often the host has called the loop; none once it is released.
std::optional<std::uint64_t> callsOf(Host& host, const LoopKey& k)
{
    const FlightLoop* l = k.fn != nullptr ? host.loops().find(k.fn, k.refcon) : nullptr;
    return l != nullptr ? std::optional<std::uint64_t>(l->calls) : std::nullopt;
}

// Runs frames, short of a second's, until every stepping timer has been
// called. They are first called a hundredth of a second after start, which
// is the first frame at 60 frames a second and the second at 120.
void runUntilStepped(Host& host, const std::vector<LoopKey>& loops, int fps)
{
    auto allCalled = [&] {
        for (const LoopKey& k : loops)
            if (k.fn != nullptr && callsOf(host, k).value_or(0) == 0)
                return false;
        return true;
    };
    for (int frame = 1; frame < fps && !allCalled(); ++frame)
        host.runFrames(1);
}

// One part's timing: its loop, and the command that opens it while it waits
// to be opened or to reach 99; none when it cannot move or is done.
struct Timing {
    LoopKey loop;
    XPLMCommandRef open = nullptr;
    std::uint64_t calls = 0;  // its loop's calls when the timing began
    std::optional<double> from, seconds;
};

// Every part that can move, to be opened right after its loop's next call.
std::vector<Timing> timingsOf(Host& host, const std::vector<LoopKey>& loops,
                              const std::vector<PartView>& parts)
{
    std::vector<Timing> timings;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        Timing t;
        const std::optional<float> v = parts[part].interval;
        if (part < loops.size() && loops[part].fn != nullptr && v && std::isfinite(*v) && *v != 0.0f) {
            t.loop = loops[part];
            t.open = host.commands().find(parts[part].open);
            t.calls = callsOf(host, t.loop).value_or(0);
        }
        timings.push_back(t);
    }
    return timings;
}

// One frame's look at a part being timed: opens it once its loop has been
// called again, and stops its timing when it reaches 99 or the hour is up.
// False once it waits no more.
bool followTiming(Host& host, Timing& t, const PartView& part)
{
    if (!t.from) {
        // A loop released before its part was opened times nothing.
        const std::optional<std::uint64_t> calls = callsOf(host, t.loop);
        if (!calls)
            return false;
        if (*calls == t.calls)
            return true;
        // Opened between frames, as a pilot's click lands.
        host.commandPhase(t.open, xplm_CommandBegin);
        host.commandPhase(t.open, xplm_CommandEnd);
        t.from = host.now();
    } else if (host.readInt(part.dataref).value_or(0) >= 99) {
        const double run = host.now() - *t.from;
        if (run <= kLongestMeasuredRun)
            t.seconds = run;
        return false;
    } else if (host.now() - *t.from > kLongestMeasuredRun) {
        return false;
    }
    return true;
}

// Opens every part that can move, each right after a call of its stepping
// timer, and times its run to 99, in a host running at `fps` that has run
// its first frame since the plug-in started.
void timeRuns(Host& host, XPLMPluginID id, int fps, std::vector<SessionRun>& runs)
{
    // partsOf tells each part's stepping timer.
    std::vector<LoopKey> loops;
    for (const PartView& p : partsOf(host, id))
        loops.push_back({p.step, p.stepRefcon});
    runUntilStepped(host, loops, fps);
    const std::vector<PartView> parts = partsOf(host, id);
    std::vector<Timing> timings = timingsOf(host, loops, parts);
    std::size_t waiting = 0;
    for (const Timing& t : timings)
        waiting += t.open != nullptr;
    while (waiting > 0 && host.now() <= kLongestMeasuredRun + 1.0) {
        host.runFrames(1);
        for (std::size_t part = 0; part < timings.size(); ++part) {
            Timing& t = timings[part];
            if (t.open == nullptr || t.seconds || followTiming(host, t, parts[part]))
                continue;
            t.open = nullptr;
            --waiting;
        }
    }
    // A part still waiting when the hour is up was watched for the hour,
    // its first step past it.
    runs.clear();
    for (const Timing& t : timings)
        runs.push_back({t.seconds, t.from.has_value() || t.open != nullptr});
}

// Each part's runs at `fps`, one a session, as the report's figures: a part
// is timed when every session timed it; one that went over the hour in any
// session was watched without a time.
void addRate(int fps, const std::vector<std::vector<SessionRun>>& sessions, CheckReport& report)
{
    if (report.runs.size() < sessions.size())
        report.runs.resize(sessions.size());
    for (std::size_t part = 0; part < sessions.size(); ++part) {
        MeasuredRun run;
        run.fps = fps;
        bool allTimed = sessions[part].size() == std::size_t(kMeasuredSessions);
        for (const SessionRun& s : sessions[part]) {
            run.opened = run.opened || s.opened;
            allTimed = allTimed && s.seconds.has_value();
        }
        if (allTimed)
            for (const SessionRun& s : sessions[part]) {
                run.shortest = std::min(run.shortest.value_or(*s.seconds), *s.seconds);
                run.longest = std::max(run.longest.value_or(*s.seconds), *s.seconds);
            }
        report.runs[part].push_back(run);
    }
}

// The first run has named what the plug-in leaves behind already.
void addNewFaults(const std::vector<std::string>& faults, CheckReport& report)
{
    for (const std::string& f : faults)
        if (std::find(report.faults.begin(), report.faults.end(), f) == report.faults.end())
            report.faults.push_back(f);
}

}  // namespace

ExitStatus measureRuns(const std::string& plugin, const std::optional<std::string>& setup,
                       CheckReport& report, std::string& error,
                       const std::function<void(Host&, XPLMPluginID)>& first)
{
    // Every timing is a session of its own: a part's figures come from the
    // frames one rate and seed give from start-up on, and a plug-in once
    // timed has its parts open and its timers run on, so that no session
    // could start a second timing where a fresh one starts. `first` looks
    // in the one at the host's own rate and seed, which begins as a session
    // with no timing does, before its timing; it is run first, so that what
    // it leaves registered comes first among the faults. They run one after
    // another in one root, the setup file laid out once: each host starts
    // its log afresh, and the plug-in reads the same bytes from the same
    // path in each.
    SharedRoot root;
    if (const ExitStatus made = root.make(setup, error); made != kExitOk)
        return made;
    SessionFiles files;
    files.root = root.path();
    const HostOptions host;
    const bool timedFirst = std::find(std::begin(kMeasuredRates), std::end(kMeasuredRates), host.fps) !=
                                std::end(kMeasuredRates) &&
                            host.frameSeed >= 1 && host.frameSeed <= std::uint64_t(kMeasuredSessions);
    std::vector<SessionRun> firstRuns;
    auto timed = [&](int fps, std::uint64_t seed, bool looked, std::vector<SessionRun>& runs,
                     std::vector<std::string>& faults) {
        return runStarted(
            plugin, files,
            [&](Host& h, XPLMPluginID id) {
                if (looked)
                    first(h, id);
                timeRuns(h, id, fps, runs);
            },
            faults, error, fps, seed);
    };
    if (first) {
        const ExitStatus ran = timedFirst ? timed(host.fps, host.frameSeed, true, firstRuns, report.faults)
                                          : runStarted(plugin, setup, first, report.faults, error);
        if (ran != kExitOk)
            return ran;
    }
    for (int fps : kMeasuredRates) {
        std::vector<std::string> faults;
        // Per part, its run in each session so far.
        std::vector<std::vector<SessionRun>> sessions;
        for (int seed = 1; seed <= kMeasuredSessions; ++seed) {
            std::vector<SessionRun> runs;
            if (first && timedFirst && fps == host.fps && std::uint64_t(seed) == host.frameSeed)
                runs = firstRuns;
            else if (const ExitStatus ran = timed(fps, std::uint64_t(seed), false, runs, faults);
                     ran != kExitOk)
                return ran;
            sessions.resize(std::max(sessions.size(), runs.size()));
            for (std::size_t part = 0; part < runs.size(); ++part)
                sessions[part].push_back(runs[part]);
        }
        addNewFaults(faults, report);
        addRate(fps, sessions, report);
    }
    return kExitOk;
}

}  // namespace zsim
