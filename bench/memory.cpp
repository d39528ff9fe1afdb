// Memory: the heap the plug-in takes in each callback the host makes into
// it (the goal is none), and the static storage the loaded library takes.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchPlugin.h"
#include "Checks.h"
#include "sim/PluginHeap.h"
#include "setup/ZLV_SetupFile.h"

namespace bench {

namespace {

using zsim::PluginHeap;

std::string heapText(const PluginHeap::Counts& c)
{
    // Releases are tested too, so a callback that only frees an earlier block is not reported as
    // "none".
    if (c.allocations == 0 && c.releases == 0)
        return "none";
    char text[160];
    // The casts give the variadic call exactly the types that %llu and %lld name, whatever the
    // width of the counters.
    std::snprintf(text, sizeof text, "%llu allocations of %llu bytes in all, %lld kept",
                  static_cast<unsigned long long>(c.allocations), static_cast<unsigned long long>(c.bytes),
                  static_cast<long long>(c.outstanding()));
    return text;
}

// Runs `call` as plug-in code and returns what it took from the heap.
template <typename F>
PluginHeap::Counts heapOf(F&& call)
{
    // Clears what earlier calls left behind, so the figures belong to this call alone.
    PluginHeap::reset();
    {
        // The inner block ends inPlugin's life as soon as the call returns, so the bench's own
        // work afterwards, such as building the report strings, lies outside it.
        PluginHeap::PluginCode inPlugin;
        call();
    }
    // Copied by value before the second reset, so the result outlives it.
    const PluginHeap::Counts c = PluginHeap::counts();
    PluginHeap::reset();
    return c;
}

// Sizes in memory, summed over the library's loadable segments. zeroFilled is a part of writable,
// not an addition to it.
struct Segments {
    std::size_t code = 0, readOnly = 0, writable = 0, zeroFilled = 0;
    bool found = false;
};

// Callback for dl_iterate_phdr: returning 0 moves on to the next loaded object, and returning 1
// ends the walk once the library is found.
int addSegments(dl_phdr_info* info, std::size_t, void* data)
{
    const char* name = info->dlpi_name;
    const std::size_t length = std::strlen(name);
    // Compares the last seven characters, so the folder does not matter. The length is tested
    // first because a shorter name, such as the empty one the main program often has, would put
    // the pointer before its start.
    if (length < 7 || std::strcmp(name + length - 7, "lin.xpl") != 0)
        return 0;
    Segments& s = *static_cast<Segments*>(data);
    s.found = true;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        // Execute is tested before write, so a segment with both flags counts as code.
        if (ph.p_flags & PF_X)
            s.code += ph.p_memsz;
        else if (ph.p_flags & PF_W) {
            s.writable += ph.p_memsz;
            // Memory beyond the file's bytes is zeroed by the loader: 0x5000 in memory with 0x1000
            // in the file adds 0x4000.
            s.zeroFilled += ph.p_memsz - ph.p_filesz;
        } else
            s.readOnly += ph.p_memsz;
    }
    return 1;
}

std::string kib(std::size_t bytes)
{
    // Dividing by 1024.0 keeps the fraction: 1536 bytes give "1.5 KiB".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> memoryReport()
{
    std::vector<std::pair<std::string, std::string>> out;
    // Must come first: with nothing counted, each callback would read "none", which is the very
    // result hoped for.
    if (!PluginHeap::counting())
        fail("the counting allocator is not linked in");

    // Every callback called as the host calls it, each counted on its own,
    // with the sample setup file and the DataRefEditor stand-in present.
    ScratchFolder root("memory");
    LoadedPlugin plugin(root.path(), true);
    {
        std::FILE* f = std::fopen(ZLV_SAMPLE_SETUP, "rb");
        std::string text;
        char buffer[4096];
        // f is tested before fread on each round, so a file that did not open leaves the text
        // empty.
        for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        if (f != nullptr)
            std::fclose(f);
        root.writeSetup(text);
    }
    const zsim::PluginEntryPoints entry = plugin.entry();
    char name[256] = {}, signature[256] = {}, description[256] = {};
    int started = 0;
    // heapOf discards what the call returns, so the start result comes out through the captured
    // variable.
    const PluginHeap::Counts start = heapOf([&] { started = entry.start(name, signature, description); });
    if (started != 1)
        fail("the plug-in did not start");
    out.emplace_back("heap: XPluginStart", heapText(start));
    out.emplace_back("heap: XPluginEnable", heapText(heapOf([&] { entry.enable(); })));

    zsim::Host& host = plugin.host();
    // Looked up outside heapOf, so the search itself is not charged to a callback.
    const FrameCalls calls = frameCalls(host, plugin.id());
    out.emplace_back("heap: hotkey callback", heapText(heapOf([&] {
                         for (int i = 0; i < kParts; ++i)
                             calls.press[i](calls.pressRefcon[i]);
                     })));
    out.emplace_back("heap: stepping callbacks", heapText(heapOf([&] {
                         // One figure covers 200 rounds of each part's callback, so an allocation
                         // made only now and then still shows.
                         for (int n = 0; n < 200; ++n)
                             for (int i = 0; i < kParts; ++i)
                                 calls.step[i](0.01f, 0.01f, n, nullptr);
                     })));
    out.emplace_back("heap: dataref reads", heapText(heapOf([&] {
                         for (int i = 0; i < kParts; ++i)
                             calls.read[i](calls.readRefcon[i]);
                     })));
    const XPLMFlightLoop_f announce = announcementCall(host, plugin.id());
    out.emplace_back("heap: announcement callback",
                     heapText(heapOf([&] { announce(1.0f, 1.0f, 60, nullptr); })));
    out.emplace_back("heap: XPluginReceiveMessage", heapText(heapOf([&] {
                         for (int message : {101, 102, 103, 0x01000000})
                             entry.receiveMessage(XPLM_PLUGIN_XPLANE, message, nullptr);
                     })));
    // Disable and stop come after the other callbacks, in the order the host uses, since they take
    // down what those rely on.
    out.emplace_back("heap: XPluginDisable", heapText(heapOf([&] { entry.disable(); })));
    out.emplace_back("heap: XPluginStop", heapText(heapOf([&] { entry.stop(); })));

    Segments s;
    // Done while plugin is still in scope, as the walk sees only libraries that are still loaded.
    dl_iterate_phdr(addSegments, &s);
    if (!s.found)
        fail("lin.xpl is not loaded");
    // Worked out from the entry size and count, because program headers do not tell single objects
    // apart.
    const std::size_t table = sizeof(SetupEntry) * ZLV_SetupEntryCount;
    out.emplace_back("static: code", kib(s.code));
    out.emplace_back("static: read-only data", kib(s.readOnly));
    out.emplace_back("static: writable data", kib(s.writable) + ", of which " + kib(s.zeroFilled) +
                                                  " zero-filled; the setup-entry table alone is " +
                                                  kib(table));
    return out;
}

}  // namespace bench
