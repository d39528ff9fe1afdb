// The simulated clock and the flight-loop callbacks it drives.
//
// Time advances in whole frames (60 a simulated second unless set
// otherwise). A callback is due at the first frame at or after the time it
// asked for; a negative delay counts frames instead of seconds, and 0 ends
// its calls. Callbacks are keyed by (function, refcon), as in the simulator.
#pragma once

#include <cstdint>
#include <vector>

#include "XPLMProcessing.h"

namespace zsim {

struct FlightLoop {
    XPLMFlightLoop_f fn = nullptr;
    void* refcon = nullptr;
    int owner = -1;
    std::int64_t nextFrame = -1;  // -1: registered but not scheduled
    double lastCallTime = 0.0;    // registration time until the first call
    bool dead = false;            // owner unloaded: never called again
    std::uint64_t calls = 0;
    float lastResult = 0.0f;  // the delay it asked for at its last call
};

class FlightLoops {
public:
    explicit FlightLoops(int fps);

    int fps() const { return fps_; }
    std::int64_t frame() const { return frame_; }
    double now() const { return timeOf(frame_); }
    double timeOf(std::int64_t frame) const { return double(frame) / fps_; }
    double framePeriod() const { return 1.0 / fps_; }

    // Registering the same (fn, refcon) again reschedules it; returns false then.
    bool add(int owner, XPLMFlightLoop_f fn, float interval, void* refcon);
    bool remove(XPLMFlightLoop_f fn, void* refcon);
    // The next call `interval` after now, or after the loop's last call;
    // false when (fn, refcon) is not registered.
    bool setInterval(XPLMFlightLoop_f fn, void* refcon, float interval, bool relativeToNow);

    // Moves the clock to the next frame and returns the loops due in it, in
    // registration order, as indexes that stay valid for the frame. The list
    // itself is kept for the next frame, so a frame takes no heap.
    const std::vector<std::size_t>& advance();
    FlightLoop& at(std::size_t index) { return loops_[index]; }
    const std::vector<FlightLoop>& all() const { return loops_; }
    // The loops `owner` has registered and not released, in registration
    // order; the pointers hold until the next frame or registration.
    std::vector<const FlightLoop*> liveOf(int owner) const;
    // The live loop registered as (fn, refcon); null when there is none.
    const FlightLoop* find(XPLMFlightLoop_f fn, void* refcon) const;
    // Applies a callback's result: the delay to its next call.
    void reschedule(std::size_t index, float result);
    int counter() const { return counter_; }

    void markDead(int owner);

private:
    // The live loop registered as (fn, refcon); null when there is none.
    FlightLoop* liveLoop(XPLMFlightLoop_f fn, void* refcon);
    // The frame of the next call `delay` after frame `from`; -1 for never.
    std::int64_t scheduleFrom(std::int64_t from, float delay) const;
    std::int64_t scheduleFor(float delay) const;

    int fps_;
    std::int64_t frame_ = 0;
    int counter_ = 0;
    std::vector<FlightLoop> loops_;  // removed loops leave the vector
    std::vector<std::size_t> due_;
};

}  // namespace zsim
