// Per frame: what the plug-in costs the host each frame with every part
// moving, beside the floor of the same calls doing nothing, and beside the
// same nine parts written as a Lua script.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchPlugin.h"
#include "Checks.h"
#include "Floor.h"
#include "LuaDoors.h"
#include "sim/PluginHeap.h"

namespace bench {

namespace {

const float kFrameSeconds = 1.0f / 60;

// One frame as the host makes it: the nine stepping callbacks, the nine
// dataref reads, and one press of the next part in turn, which turns every
// part round every nine frames and so keeps all nine moving.
int runFrame(const FrameCalls& c, int& next)
{
    int sum = 0;
    for (int i = 0; i < kParts; ++i)
        benchmark::DoNotOptimize(c.step[i](kFrameSeconds, kFrameSeconds, 0, nullptr));
    for (int i = 0; i < kParts; ++i)
        sum += c.read[i](c.readRefcon[i]);
    c.press[next](c.pressRefcon[next]);
    next = next == 8 ? 0 : next + 1;
    return sum;
}

// The built plug-in, started with the sample setup file, which binds all
// nine keys.
struct StartedPlugin {
    StartedPlugin() : root("frame"), plugin(root.path())
    {
        root.writeSetup(readSample());
        if (plugin.host().start(plugin.id()) != 1)
            fail("the plug-in did not start");
        calls = frameCalls(plugin.host(), plugin.id());
    }

    static std::string readSample()
    {
        std::FILE* f = std::fopen(ZLV_SAMPLE_SETUP, "rb");
        if (f == nullptr)
            fail("cannot read " ZLV_SAMPLE_SETUP);
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
        return text;
    }

    ScratchFolder root;
    LoadedPlugin plugin;
    FrameCalls calls;
    int next = 0;
};

void reportHeap(benchmark::State& state, const zsim::PluginHeap::Counts& heap)
{
    state.counters["heap/frame"] =
        benchmark::Counter(static_cast<double>(heap.allocations), benchmark::Counter::kAvgIterations);
}

void BM_FramePlugin(benchmark::State& state)
{
    StartedPlugin started;
    zsim::PluginHeap::reset();
    {
        zsim::PluginHeap::PluginCode inPlugin;
        for (auto _ : state)
            benchmark::DoNotOptimize(runFrame(started.calls, started.next));
    }
    reportHeap(state, zsim::PluginHeap::counts());
}

void BM_FrameFloor(benchmark::State& state)
{
    const FrameCalls calls = floorCalls();
    int next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runFrame(calls, next));
}

void BM_FrameLua(benchmark::State& state)
{
    LuaDoors lua;
    int next = 0;
    zsim::PluginHeap::reset();
    {
        // Counted as the plug-in's would be: the Lua library's allocations.
        zsim::PluginHeap::PluginCode inScript;
        for (auto _ : state) {
            benchmark::DoNotOptimize(lua.frame(next));
            next = next == 8 ? 0 : next + 1;
        }
    }
    reportHeap(state, zsim::PluginHeap::counts());
}

}  // namespace

BENCHMARK(BM_FramePlugin)->Name("frame/plugin");
BENCHMARK(BM_FrameFloor)->Name("frame/floor");
BENCHMARK(BM_FrameLua)->Name(ZLV_BENCH_SCRIPT_RUN);

void checkFrames()
{
    StartedPlugin started;
    LuaDoors lua;
    int last[kParts] = {};
    for (int frame = 0; frame < 2000; ++frame) {
        const int pressed = started.next;
        runFrame(started.calls, started.next);
        int plugin[kParts], script[kParts];
        for (int i = 0; i < kParts; ++i)
            plugin[i] = started.calls.read[i](started.calls.readRefcon[i]);
        lua.frame(pressed, script);
        for (int i = 0; i < kParts; ++i) {
            if (plugin[i] != script[i])
                fail("frame " + std::to_string(frame) + ": part " + std::to_string(i) + " is at " +
                     std::to_string(plugin[i]) + " in the plug-in and at " + std::to_string(script[i]) +
                     " in the script");
            // Once every part has had its first press, every part moves
            // every frame.
            if (frame > kParts && plugin[i] == last[i])
                fail("frame " + std::to_string(frame) + ": part " + std::to_string(i) + " stands still");
            last[i] = plugin[i];
        }
    }
}

}  // namespace bench
