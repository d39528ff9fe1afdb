#include "sim/PluginHeap.h"

namespace zsim {

namespace {

// Plain zero-initialised data: the allocator may ask before any constructor
// of this program has run. The flag is per thread so that a helper thread's
// allocations never land on the plug-in's account.
bool gCounterInstalled;
thread_local bool gInPlugin;
PluginHeap::Counts gCounts;

}  // namespace

bool PluginHeap::counting()
{
    return gCounterInstalled;
}

PluginHeap::Counts PluginHeap::counts()
{
    return gCounts;
}

void PluginHeap::reset()
{
    gCounts = Counts{};
}

PluginHeap::PluginCode::PluginCode() : saved_(gInPlugin)
{
    gInPlugin = true;
}

PluginHeap::PluginCode::~PluginCode()
{
    gInPlugin = saved_;
}

PluginHeap::HostCode::HostCode() : saved_(gInPlugin)
{
    gInPlugin = false;
}

PluginHeap::HostCode::~HostCode()
{
    gInPlugin = saved_;
}

void PluginHeap::installCounter()
{
    gCounterInstalled = true;
}

bool PluginHeap::inPluginCode()
{
    return gInPlugin;
}

void PluginHeap::noteAllocation(std::size_t bytes)
{
    ++gCounts.allocations;
    gCounts.bytes += bytes;
}

void PluginHeap::noteRelease()
{
    ++gCounts.releases;
}

}  // namespace zsim
