// Start-up with a setup file of 10, 100 and 1024 entries: the plug-in's
// parse of the file alone (ZLV_ParseSetupFile, the plug-in's own code
// linked in: open, both passes, every setting applied, close) beside inih,
// the small INI parser, reading the same file into the same settings; and
// the whole of XPluginStart and XPluginStop, with the host's side of its 55
// registrations, beside those. And the worst files of the size cap, each
// beside a plain read of it.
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

// The files within the size cap that cost the parse most, each of exactly
// the cap, so that all of it is read, and each beside a plain read of the
// same file: open, the whole file read into one buffer, close.
struct WorstFile {
    const char* name;
    std::string (*text)();
    int entries;  // as the parse reads them
    int result = ZLV_SetupApplied;
};

const std::size_t kCap = static_cast<std::size_t>(ZLV_SetupFileLimit);

// `text` made up to the cap with comment lines of 254 characters, which
// the parse walks as it walks any line.
std::string filled(std::string text)
{
    const std::string comment = "; " + std::string(251, 'x') + "\n";
    while (text.size() + comment.size() <= kCap)
        text += comment;
    if (text.size() < kCap)
        text += ";" + std::string(kCap - text.size() - 1, 'x');
    return text;
}

// 1023 entries of `key` = `value`, then filled to the cap.
std::string entries(const std::string& key, const std::string& value)
{
    std::string text = "[CONFIG]\n";
    for (int n = 0; n < 1023; ++n)
        text += key + " = " + value + "\n";
    return filled(text);
}

// `unit` again and again after `text`, up to the cap, the last time cut
// short where it does not fit.
std::string repeated(const std::string& unit, std::string text = std::string())
{
    while (text.size() + unit.size() <= kCap)
        text += unit;
    return text + unit.substr(0, kCap - text.size());
}

std::string crLines()
{
    return repeated("\r");
}

std::string crLfLines()
{
    return repeated("\r\n");
}

std::string lfCrLines()
{
    return repeated("\n\r");
}

// UTF-16, little end first, after its byte-order mark.
std::string utf16CrLines()
{
    return repeated(std::string("\r\0", 2), "\xFF\xFE");
}

std::string utf16Lines()
{
    std::string line;
    for (char c : std::string(126, 'a') + "\n")
        line += std::string(1, c) + '\0';
    return repeated(line, "\xFF\xFE");
}

std::string longLines()
{
    return repeated(std::string(254, 'a') + "\n");
}

// Section lines of nothing but "]", whose last one names the section.
std::string bracketLines()
{
    return repeated(std::string(254, ']') + "\n");
}

// Key lines of nothing but "=", as many as there are entries, whose last
// one ends the key (which is then no known key); then filled to the cap.
std::string equalsLines()
{
    std::string text = "[CONFIG]\n";
    for (int n = 0; n < 1023; ++n)
        text += std::string(254, '=') + "\n";
    return filled(text);
}

// One line of the whole cap, read in pieces.
std::string oneLine()
{
    return std::string(kCap, 'a');
}

std::string longValues()
{
    std::string digits;
    while (digits.size() < 200)
        digits += "1234567890";
    return entries("TAILSTAIRSTRANSITTIME", "0." + digits);
}

// Values only the exact conversion rounds: a power of ten outside the
// doubles' exact ones, and a float's halfway point written out in full.
std::string tinyValues()
{
    return entries("TAILSTAIRSTRANSITTIME", "1e-30");
}

std::string halfwayValues()
{
    return entries("TAILSTAIRSTRANSITTIME", "1.000000059604644775390625");
}

// A float's halfway point and a last digit far after it: the most digits a
// line holds, all needed by the exact conversion.
std::string longHalfwayValues()
{
    return entries("TAILSTAIRSTRANSITTIME", "1.000000059604644775390625" + std::string(200, '0') + "1");
}

// A hair above the point halfway between the double of 1's first float tie
// and the next double: the float changes there, so every digit counts.
std::string changePointValues()
{
    return entries("TAILSTAIRSTRANSITTIME",
                   "1.00000005960464488641292746251565404236316680908203125" + std::string(171, '0') + "1");
}

// The same at half the smallest float, where the point has the most digits.
std::string tinyChangePointValues()
{
    return entries("TAILSTAIRSTRANSITTIME",
                   "0." + std::string(45, '0') +
                       "70064923216240861324955576490922940494093164318981089325668625"
                       "09594847051068879856145545196233538058149352890714202119620823"
                       "694390310265589505434036254882812500001");
}

// A name that shares its first letters with many before it fails.
std::string keyNames()
{
    return entries("TAILSTAIRSHOTKEY", "NUMPAD_ENTX");
}

// Blanks between every two characters of key and value, each left out.
std::string blankWords()
{
    std::string key, value;
    for (char c : std::string("TAILSTAIRSHOTKEY"))
        key += std::string(1, c) + " ";
    while (value.size() < 190)
        value += "F 1 ";
    return entries(key, value);
}

// Each entry of blankWords() under a section line of its own, CONFIG with
// blanks between its letters and after them: every section is read, and
// made free of its blanks for the entry under it.
std::string sectionPairs()
{
    std::string section = "[c o n f i g";
    section += std::string(240 - section.size(), ' ') + "]\n";
    const std::string entry = blankWords().substr(std::string("[CONFIG]\n").size());
    const std::string line = entry.substr(0, entry.find('\n') + 1);
    std::string text;
    for (int n = 0; n < 1023; ++n)
        text += section + line;
    return filled(text);
}

std::string modifierWords()
{
    std::string words = "A";
    while (words.size() < 199)
        words += "+A";
    return entries("TAILSTAIRSHOTKEYMODIFIERS", words);
}

// Every word a name: each is compared in full and counted.
std::string modifierNames()
{
    std::string words = "UP";
    while (words.size() < 197)
        words += "+UP";
    return entries("TAILSTAIRSHOTKEYMODIFIERS", words);
}

const WorstFile kWorstFiles[] = {
    {"cr-lines", crLines, 0},
    {"crlf-lines", crLfLines, 0},
    {"lfcr-lines", lfCrLines, 0},
    {"utf16-cr-lines", utf16CrLines, 0},
    {"utf16-lines", utf16Lines, 0},
    {"long-lines", longLines, 0},
    {"bracket-lines", bracketLines, 0},
    {"equals-lines", equalsLines, 1023, ZLV_SetupBadKey},
    {"one-line", oneLine, 0},
    {"long-values", longValues, 1023},
    {"tiny-values", tinyValues, 1023},
    {"halfway-values", halfwayValues, 1023},
    {"long-halfway-values", longHalfwayValues, 1023},
    {"change-point-values", changePointValues, 1023},
    {"tiny-change-point-values", tinyChangePointValues, 1023},
    {"blank-words", blankWords, 1023},
    {"section-pairs", sectionPairs, 1023},
    {"key-names", keyNames, 1023},
    {"modifier-words", modifierWords, 1023},
    {"modifier-names", modifierNames, 1023},
};

// The plain read: the whole file into one buffer, with the plug-in's own
// open and read calls. Returns the bytes read, or -1.
long readWhole(const std::string& path)
{
    static unsigned char buffer[ZLV_SetupFileLimit + 1];
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path.c_str());
    if (file == ZLV_NoFile)
        return -1;
    long total = 0;
    for (int got; total < static_cast<long>(sizeof buffer) &&
                  (got = ZLV_ReadFile(file, buffer + total, static_cast<int>(sizeof buffer - total))) > 0;)
        total += got;
    ZLV_CloseFile(file);
    return total;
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
        benchmark::DoNotOptimize(readWhole(rig.path()));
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
        const long bytes = readWhole(rig.path());
        if (bytes != ZLV_SetupFileLimit)
            fail(std::string("the plain read read ") + std::to_string(bytes) + " bytes of " + file.name +
                 ", not " + std::to_string(ZLV_SetupFileLimit));
        const int parsed = ZLV_ParseSetupFile(rig.path().c_str());
        int entries = 0;
        while (entries < ZLV_SetupEntryCount && ZLV_IniSectionData[entries].Section[0] != '\0')
            ++entries;
        if (parsed != file.result || entries != file.entries)
            fail(std::string("the plug-in's parse read ") + std::to_string(entries) + " entries of " +
                 file.name + " (result " + std::to_string(parsed) + "), not " + std::to_string(file.entries));
    }
}

std::vector<std::string> worstFileNames()
{
    std::vector<std::string> names;
    for (const WorstFile& file : kWorstFiles)
        names.push_back(file.name);
    return names;
}

}  // namespace bench
