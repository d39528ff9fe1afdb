// zelvane-bench: speed and memory of the built plug-in in the simulated
// host, beside a floor of empty calls, the same parts in Lua 5.4 and inih
// parsing the same setup file. Built as zelvane-bench-luajit, the frame
// alone, with the parts in LuaJIT.
//
//   zelvane-bench [--check] [Google Benchmark options]
//
// --check runs only the checks that the comparisons are fair, and prints
// the memory figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <string>

#include <unistd.h>

#include "BenchPlugin.h"
#include "Checks.h"
#include "LuaDoors.h"

namespace {

// The console report, and the results kept for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own console report does.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // Called with the runs of a benchmark: its single measurements and, with repetitions, the
    // aggregates made from them. The base class prints them first; then they are filed by name, so
    // that time() can look them up once the whole run is over.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that ended in an error has no usable time. With it left out, time() gives NaN
            // unless another run of the same name succeeded.
            if (r.error_occurred)
                continue;
            // The run name carries no aggregate suffix, so a median lands under the same key as
            // its repetitions, and that is the key printRatios asks for.
            const std::string name = r.run_name.str();
            // With repetitions the median stands for the run.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration)
                times_[name] = r.GetAdjustedRealTime();
        }
    }

    // NaN when the run was filtered out.
    double time(const std::string& name) const
    {
        // The median is looked for first because times_ holds just the last repetition, each one
        // having overwritten the one before.
        if (auto m = medians_.find(name); m != medians_.end())
            return m->second;
        if (auto t = times_.find(name); t != times_.end())
            return t->second;
        return std::numeric_limits<double>::quiet_NaN();
    }

private:
    std::map<std::string, double> times_, medians_;
};

// The names must match the registered ones letter for letter. A name without a result gives NaN,
// which passes through the divisions and prints as nan. Nothing is converted here: the labels ns,
// us and ms rest on the unit each benchmark reports in.
void printRatios(const RatioReporter& r)
{
    const double plugin = r.time("frame/plugin"), floor = r.time("frame/floor"),
                 lua = r.time(ZLV_BENCH_SCRIPT_RUN);
    std::printf("\nA frame, every part moving (%d stepping callbacks, %d dataref reads, 1 press):\n",
                bench::kParts, bench::kParts);
    std::printf("  plug-in %.1f ns, floor %.1f ns, %s %.1f ns\n", plugin, floor, ZLV_BENCH_SCRIPT, lua);
    // With a plug-in frame of 50 ns, a floor of 20 ns and a script frame of 400 ns this prints
    // 2.50 and 8.0.
    std::printf("  plug-in / floor = %.2f, %s / plug-in = %.1f\n", plugin / floor, ZLV_BENCH_SCRIPT,
                lua / plugin);
#if !defined(ZLV_BENCH_LUAJIT)

    const double p10 = r.time("startup/plugin/10"), p100 = r.time("startup/plugin/100"),
                 p1024 = r.time("startup/plugin/1024");
    const double s10 = r.time("startup/parse/10"), s100 = r.time("startup/parse/100"),
                 s1024 = r.time("startup/parse/1024");
    const double i10 = r.time("startup/inih/10"), i100 = r.time("startup/inih/100"),
                 i1024 = r.time("startup/inih/1024");
    std::printf(
        "\nParsing the setup file (the plug-in's ZLV_ParseSetupFile) against inih parsing\n"
        "the same file, and the whole XPluginStart + XPluginStop beside them:\n");
    std::printf("  entries   parse us   inih us   parse / inih   start+stop us\n");
    std::printf("  %7d %10.1f %9.1f %12.2f %15.1f\n", 10, s10, i10, s10 / i10, p10);
    std::printf("  %7d %10.1f %9.1f %12.2f %15.1f\n", 100, s100, i100, s100 / i100, p100);
    std::printf("  %7d %10.1f %9.1f %12.2f %15.1f\n", 1024, s1024, i1024, s1024 / i1024, p1024);
    // The two sizes differ by 1024 - 10 = 1014 entries, and the difference cancels the cost that
    // does not grow with them. Parses of 5 us and 106.4 us give 101.4 * 1000 / 1014 = 100 ns an
    // entry.
    std::printf("  each entry beyond 10: parse %.0f ns, inih %.0f ns\n", (s1024 - s10) * 1000 / 1014,
                (i1024 - i10) * 1000 / 1014);

    std::printf(
        "\nThe worst files of the 1 MiB cap: the parse against a plain read of the\n"
        "same file (open, the whole file into one buffer, close):\n");
    std::printf("  file             parse us    read us   parse / read\n");
    for (const std::string& file : bench::worstFileNames()) {
        const double parse = r.time(std::string("worst/parse/") + file),
                     read = r.time(std::string("worst/read/") + file);
        std::printf("  %-14s %9.1f %10.1f %14.1f\n", file.c_str(), parse, read, parse / read);
    }

    const double scan = r.time("aircraft/scan"), read = r.time("aircraft/read");
    std::printf("\nA 64 MiB object read by check --aircraft against reading the file and nothing more:\n");
    std::printf("  scan %.1f ms, read %.1f ms, scan / read = %.2f\n", scan, read, scan / read);
#endif
}

std::string cpuModel()
{
    // Where this file does not exist the stream fails, the loop does not run and the answer is
    // "unknown". The first matching line is enough; the text starts after its colon and one space.
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

}  // namespace

int main(int argc, char** argv)
{
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            checkOnly = true;
            // The flag is taken out before the library sees the arguments, since it would be
            // reported as unrecognized. From "bench --check --x" the shift leaves "bench --x" with
            // argc 2.
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The checks come before any timing, in both modes.
    bench::checkFrames();
#if defined(ZLV_BENCH_LUAJIT)
    const std::vector<std::pair<std::string, std::string>> memory;
#else
    bench::checkStartup();
    bench::checkAircraft();
    const auto memory = bench::memoryReport();
#endif
    if (checkOnly) {
#if defined(ZLV_BENCH_LUAJIT)
        std::printf("checks passed: the plug-in's and the LuaJIT script's frames agree\n");
#else
        std::printf(
            "checks passed: the plug-in's and the script's frames agree, every setup "
            "file parses cleanly, and the aircraft scan reads its whole object\n");
#endif
        for (const auto& [what, figure] : memory)
            std::printf("%s: %s\n", what.c_str(), figure.c_str());
        return 0;
    }
    benchmark::AddCustomContext("cpu", cpuModel());
    benchmark::AddCustomContext("compiler", __VERSION__);
    // The context is printed at the head of the report, so it has to be added before the
    // benchmarks run.
    for (const auto& [what, figure] : memory)
        benchmark::AddCustomContext(what, figure);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
