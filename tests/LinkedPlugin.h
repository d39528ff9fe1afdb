// The plug-in's code linked into a test and driven by the simulated host
// through its entry points, exactly as if the host had loaded it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/Host.h"
#include "sim/LinkedEntryPoints.h"
#include "items/ZLV_Items.h"

class LinkedPlugin : public ::testing::Test {
protected:
    explicit LinkedPlugin(int fps = 60, zsim::FrameTiming frames = zsim::FrameTiming::Varying)
        : host(options(fps, frames))
    {
        // Static state outlives a test; a fresh library load would start zeroed.
        for (TransitItem& it : ZLV_TransitItems)
            it = TransitItem{};
        id = host.loadLinked(zsim::linkedEntryPoints(), "Zelvane");
    }

    static zsim::HostOptions options(int fps, zsim::FrameTiming frames)
    {
        zsim::HostOptions o;
        o.fps = fps;
        o.frames = frames;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }

    void start() { ASSERT_EQ(host.start(id), 1); }

    int position(int item)
    {
        std::optional<int> v = host.readInt(ZLV_Items[item].dataref);
        EXPECT_TRUE(v.has_value()) << ZLV_Items[item].dataref;
        return v.value_or(-1000);
    }

    // Runs frame by frame until the item rests or the frame budget runs out;
    // returns the frames at which its position changed.
    std::vector<std::int64_t> runUntilRest(int item, std::int64_t budget)
    {
        std::vector<std::int64_t> changes;
        int last = position(item);
        for (std::int64_t f = 0; f < budget && ZLV_TransitItems[item].LoopEnabled; ++f) {
            host.runFrames(1);
            int now = position(item);
            if (now != last)
                changes.push_back(host.loops().frame());
            last = now;
        }
        return changes;
    }

    zsim::Host host;
    XPLMPluginID id;
};
