// Start-up with a setup file of 10, 100 and 1024 entries: the plug-in's
// parse of the file alone (ZLV_ParseSetupFile, the plug-in's own code
// linked in: open, both passes, every setting applied, close) beside inih,
// the small INI parser, reading the same file into the same settings; and
// the whole of XPluginStart and XPluginStop, with the host's side of its 55
// registrations, beside those. And the worst files within the size cap,
// each beside a plain read of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include <ini.h>

#include "BenchPlugin.h"
#include "Checks.h"
#include "setup/ZLV_LogTexts.h"
#include "setup/ZLV_SetupFile.h"

namespace bench {

namespace {

// The host keeps a record of every registration ever made, which a long
// run of starts would make slower to search; a fresh host every few rounds
// keeps that out of the figures.
const int kRoundsAHost = 16;

class StartupRig {
public:
    explicit StartupRig(int entries) : root_("startup-" + std::to_string(entries))
    {
        root_.writeSetup(setupText(entries));
        reload();
    }

    // A freshly loaded library's zero-filled storage is only mapped in at
    // its first use; one start up front keeps those page faults, a cost of
    // loading, out of the starts measured.
    void reload()
    {
        plugin_.reset();
        plugin_ = std::make_unique<LoadedPlugin>(root_.path());
        startAndStop();
    }

    void startAndStop()
    {
        if (plugin_->host().start(plugin_->id()) != 1)
            fail("the plug-in did not start");
        plugin_->host().stop(plugin_->id());
    }

    LoadedPlugin& plugin() { return *plugin_; }
    const ScratchFolder& root() const { return root_; }

private:
    ScratchFolder root_;
    std::unique_ptr<LoadedPlugin> plugin_;
};

// What inih hands over, kept as the plug-in keeps its settings.
struct InihSettings {
    float interval[kParts];
    char key[kParts][32];
    char modifiers[kParts][32];
    int entries;
};

int onInihEntry(void* user, const char* section, const char* name, const char* value)
{
    InihSettings& s = *static_cast<InihSettings*>(user);
    if (strcasecmp(section, "CONFIG") != 0)
        return 0;
    for (int item = 0; item < kParts; ++item) {
        const std::size_t stem = std::strlen(kStems[item]);
        if (strncasecmp(name, kStems[item], stem) != 0)
            continue;
        const char* suffix = name + stem;
        if (strcasecmp(suffix, kSuffixes[0]) == 0)
            s.interval[item] = static_cast<float>(std::atof(value));
        else if (strcasecmp(suffix, kSuffixes[1]) == 0)
            std::snprintf(s.key[item], sizeof s.key[item], "%s", value);
        else if (strcasecmp(suffix, kSuffixes[2]) == 0)
            std::snprintf(s.modifiers[item], sizeof s.modifiers[item], "%s", value);
        else
            continue;
        ++s.entries;
        return 1;
    }
    return 0;
}

int parseWithInih(const std::string& path, InihSettings& settings)
{
    settings = InihSettings{};
    return ini_parse(path.c_str(), onInihEntry, &settings);
}

void BM_StartupPlugin(benchmark::State& state)
{
    StartupRig rig(static_cast<int>(state.range(0)));
    int rounds = 0;
    for (auto _ : state) {
        if (++rounds == kRoundsAHost) {
            state.PauseTiming();
            rig.reload();
            rounds = 0;
            state.ResumeTiming();
        }
        rig.startAndStop();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ParsePlugin(benchmark::State& state)
{
    // The host current for the parse's log calls; nothing is logged when
    // every entry applies.
    StartupRig rig(static_cast<int>(state.range(0)));
    const std::string path = rig.root().setupFile().string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZLV_ParseSetupFile(path.c_str()));
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void BM_StartupInih(benchmark::State& state)
{
    StartupRig rig(static_cast<int>(state.range(0)));
    const std::string path = rig.root().setupFile().string();
    InihSettings settings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseWithInih(path, settings));
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

// The files within the size cap that cost the parse most, each beside a
// plain read of the same file that counts its lines: a mebibyte of lines
// that are each a lone CR, and 1023 values of 200 digits, which only the
// exact conversion of a long decimal can round.
struct WorstFile {
    const char* name;
    std::string (*text)();
    long lines;   // as the plain read counts them
    int entries;  // as the parse reads them
};

std::string crLines()
{
    return std::string(static_cast<std::size_t>(ZLV_SetupFileLimit), '\r');
}

std::string longValues()
{
    std::string digits;
    while (digits.size() < 200)
        digits += "1234567890";
    std::string text = "[CONFIG]\n";
    for (int n = 0; n < 1023; ++n)
        text += "TAILSTAIRSTRANSITTIME = 0." + digits + "\n";
    return text;
}

const WorstFile kWorstFiles[] = {
    {"cr-lines", crLines, ZLV_SetupFileLimit, 0},
    {"long-values", longValues, 1024, 1023},
};

// Lines as the plug-in counts them (LF, CR, CR LF or LF CR ends one), read
// through a 4 KiB buffer with the calls the plug-in reads with.
long countLines(const std::string& path)
{
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path.c_str());
    if (file == ZLV_NoFile)
        return -1;
    unsigned char buffer[4096];
    long lines = 0;
    int last = 0;  // the line end just counted, whose partner ends no line
    for (int got; (got = ZLV_ReadFile(file, buffer, sizeof buffer)) > 0;) {
        for (int i = 0; i < got; ++i) {
            const int c = buffer[i];
            if (c != '\n' && c != '\r') {
                last = 0;
            } else if (last != 0 && last != c) {
                last = 0;
            } else {
                ++lines;
                last = c;
            }
        }
    }
    ZLV_CloseFile(file);
    return lines;
}

class WorstRig {
public:
    explicit WorstRig(const WorstFile& file) : root_(std::string("worst-") + file.name)
    {
        root_.writeSetup(file.text());
        path_ = root_.setupFile().string();
        host_ = std::make_unique<zsim::Host>();  // current, for the parse's log calls
    }
    const std::string& path() const { return path_; }

private:
    ScratchFolder root_;
    std::string path_;
    std::unique_ptr<zsim::Host> host_;
};

void BM_WorstParse(benchmark::State& state, const WorstFile* file)
{
    WorstRig rig(*file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZLV_ParseSetupFile(rig.path().c_str()));
        benchmark::ClobberMemory();
    }
}

void BM_WorstRead(benchmark::State& state, const WorstFile* file)
{
    WorstRig rig(*file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(countLines(rig.path()));
        benchmark::ClobberMemory();
    }
}

const bool kWorstRegistered = [] {
    for (const WorstFile& file : kWorstFiles) {
        benchmark::RegisterBenchmark((std::string("worst/parse/") + file.name).c_str(), BM_WorstParse, &file)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("worst/read/") + file.name).c_str(), BM_WorstRead, &file)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_StartupPlugin)
    ->Name("startup/plugin")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ParsePlugin)
    ->Name("startup/parse")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_StartupInih)
    ->Name("startup/inih")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void checkStartup()
{
    for (int entries : {10, 100, 1024}) {
        StartupRig rig(entries);
        zsim::Host& host = rig.plugin().host();
        if (host.start(rig.plugin().id()) != 1)
            fail("the plug-in did not start");
        const std::vector<std::string> log = host.log().lines();
        if (log.empty() || log.back() != ZLV_LOG_PARSED)
            fail("the plug-in did not read the " + std::to_string(entries) +
                 "-entry file cleanly: " + (log.empty() ? std::string("no log") : log.back()));
        host.stop(rig.plugin().id());

        const std::string path = rig.root().setupFile().string();
        const int parsed = ZLV_ParseSetupFile(path.c_str());
        if (parsed != ZLV_SetupApplied || ZLV_IniSectionData[entries - 1].Section[0] == '\0' ||
            (entries < ZLV_SetupEntryCount && ZLV_IniSectionData[entries].Section[0] != '\0'))
            fail("the plug-in's parse did not read the " + std::to_string(entries) +
                 "-entry file cleanly (result " + std::to_string(parsed) + ")");

        InihSettings settings;
        const int result = parseWithInih(path, settings);
        if (result != 0 || settings.entries != entries)
            fail("inih read " + std::to_string(settings.entries) + " of the " + std::to_string(entries) +
                 " entries (result " + std::to_string(result) + ")");
    }
    for (const WorstFile& file : kWorstFiles) {
        WorstRig rig(file);
        const long lines = countLines(rig.path());
        if (lines != file.lines)
            fail(std::string("the plain read counted ") + std::to_string(lines) + " lines in " + file.name +
                 ", not " + std::to_string(file.lines));
        const int parsed = ZLV_ParseSetupFile(rig.path().c_str());
        int entries = 0;
        while (entries < ZLV_SetupEntryCount && ZLV_IniSectionData[entries].Section[0] != '\0')
            ++entries;
        if (parsed != ZLV_SetupApplied || entries != file.entries)
            fail(std::string("the plug-in's parse read ") + std::to_string(entries) + " entries of " +
                 file.name + " (result " + std::to_string(parsed) + "), not " + std::to_string(file.entries));
    }
}

}  // namespace bench
