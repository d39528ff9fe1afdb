// check --aircraft reading an aircraft's objects: its scan of one 64 MiB
// OBJ8 object (vertex lines, and now and then an animation of ours) beside
// the floor of reading the same file through a buffer of the same size and
// looking at none of it. The scan is meant to go at the speed of reading;
// the files are in the page cache, so both figures are of memory, not disk.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "BenchPlugin.h"
#include "Checks.h"
#include "setup/ZLV_SetupSource.h"
#include "tools/aircraft/Aircraft.h"

namespace bench {

namespace {

const std::size_t kObjectBytes = 64u << 20;
const int kVerticesAnAnimation = 5000;

class ObjectRig {
public:
    ObjectRig() : folder_("aircraft")
    {
        std::ofstream out(object(), std::ios::binary);
        std::string block;
        for (int v = 0; v < kVerticesAnAnimation; ++v)
            block += "VT 0.123456 0.654321 -1.250000 0.000000 1.000000 0.000000 0.5 0.5\n";
        block += "ANIM_rotate 1 0 0 0 90 0 99 " ZLV_DATAREF_PREFIX "tailstairs" ZLV_DATAREF_SUFFIX "\n";
        std::size_t written = 0;
        out << "A\n800\nOBJ\n\n";
        while (written < kObjectBytes) {
            out << block;
            written += block.size();
            ++animations_;
        }
        out.close();
        if (!out)
            fail("cannot write the object to read");
    }
    std::string folder() const { return folder_.path().u8string(); }
    std::filesystem::path object() const { return folder_.path() / "big.obj"; }
    std::size_t animations() const { return animations_; }

private:
    ScratchFolder folder_;
    std::size_t animations_ = 0;
};

ObjectRig& rig()
{
    static ObjectRig r;
    return r;
}

void BM_AircraftScan(benchmark::State& state)
{
    ObjectRig& r = rig();
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const zsim::AircraftScan scan = zsim::scanAircraft(r.folder(), ZLV_DATAREF_PREFIX, nullptr);
        benchmark::DoNotOptimize(scan.references.size());
        bytes += scan.bytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_AircraftRead(benchmark::State& state)
{
    ObjectRig& r = rig();
    std::vector<char> buffer(64 * 1024);
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const ZLV_FileHandle file = ZLV_OpenRegularFile(r.object().u8string().c_str());
        for (int got; (got = ZLV_ReadFile(file, buffer.data(), int(buffer.size()))) > 0;)
            bytes += std::uintmax_t(got);
        ZLV_CloseFile(file);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_AircraftScan)->Name("aircraft/scan")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AircraftRead)->Name("aircraft/read")->Unit(benchmark::kMillisecond);

void checkAircraft()
{
    ObjectRig& r = rig();
    const zsim::AircraftScan scan = zsim::scanAircraft(r.folder(), ZLV_DATAREF_PREFIX, nullptr);
    if (scan.objects.size() != 1 || scan.references.size() != r.animations() ||
        scan.bytes != std::filesystem::file_size(r.object()))
        fail("the aircraft scan did not read the whole object, or missed an animation");
}

}  // namespace bench
