// The simulated clock and the flight-loop callbacks it drives.
//
// Time advances in whole frames (60 a simulated second on average unless set
// otherwise). As in the simulator, no two frames are quite alike: each
// frame's length is drawn around 1/fps from a seeded sequence, so a session
// is the same every time it runs with the same seed. A callback is due at
// the first frame that begins at or after the time it asked for, never
// earlier; a negative delay counts frames instead of seconds, and 0 ends
// its calls. Callbacks are keyed by (function, refcon), as in the simulator.
//
// The exact-frame mode makes every frame 1/fps long and counts a deadline
// within a thousandth of a frame as reached, for the sessions whose stored
// transcripts need round figures.
#pragma once

#include <cstdint>
#include <vector>

#include "XPLMProcessing.h"

namespace zsim {

enum class FrameTiming {
    Varying,  // the simulator's: each frame's length varies around 1/fps
    Exact,    // every frame exactly 1/fps long
};

// How far a frame's length strays from 1/fps in the varying mode: up to a
// tenth either way, evenly spread (docs/simulator.md says why).
constexpr double kFrameSpread = 0.1;
// The seed of a host's frame lengths unless one is given.
constexpr std::uint64_t kDefaultFrameSeed = 1;

struct FlightLoop {
    XPLMFlightLoop_f fn = nullptr;
    void* refcon = nullptr;
    int owner = -1;
    std::int64_t nextFrame = -1;  // -1: registered but not scheduled; else the earliest frame
    double nextTime = 0.0;        // the varying mode's deadline: no frame beginning before it
    double lastCallTime = 0.0;    // registration time until the first call
    std::int64_t lastCallFrame = 0;
    bool dead = false;  // owner unloaded: never called again
    std::uint64_t calls = 0;
    float lastResult = 0.0f;  // the delay it asked for at its last call
};

class FlightLoops {
public:
    explicit FlightLoops(int fps, FrameTiming timing = FrameTiming::Varying,
                         std::uint64_t seed = kDefaultFrameSeed);

    int fps() const { return fps_; }
    FrameTiming timing() const { return timing_; }
    std::int64_t frame() const { return frame_; }
    // When the current frame began.
    double now() const { return timing_ == FrameTiming::Exact ? timeOf(frame_) : now_; }
    // When the next frame will begin.
    double nextFrameTime() const;
    // The length of the frame that ended as the current one began: the
    // time since the last flight loop.
    double lastFrameLength() const;
    double framePeriod() const { return 1.0 / fps_; }
    // When a frame begins in the exact-frame mode.
    double timeOf(std::int64_t frame) const { return double(frame) / fps_; }

    // Registering the same (fn, refcon) again reschedules it; returns false then.
    bool add(int owner, XPLMFlightLoop_f fn, float interval, void* refcon);
    bool remove(XPLMFlightLoop_f fn, void* refcon);
    // The next call `interval` after now, or after the loop's last call;
    // false when (fn, refcon) is not registered.
    bool setInterval(XPLMFlightLoop_f fn, void* refcon, float interval, bool relativeToNow);

    // Moves the clock to the next frame and returns the loops due in it, as
    // indexes that stay valid for the frame: in an order that varies from
    // frame to frame, drawn from the seed (in exact frames, registration
    // order). The list itself is kept for the next frame, so a frame takes
    // no heap.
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
    // Schedules the loop's next call `delay` after frame `from` (begun at
    // `fromTime`); never, for a delay of 0 or beyond any session.
    void scheduleFrom(FlightLoop& loop, std::int64_t from, double fromTime, float delay) const;
    void scheduleFor(FlightLoop& loop, float delay) const { scheduleFrom(loop, frame_, now(), delay); }
    // The next frame's length in the varying mode.
    double drawLength();
    // The next number of a splitmix64 sequence.
    static std::uint64_t next(std::uint64_t& state);

    int fps_;
    FrameTiming timing_;
    std::uint64_t state_;       // the frame lengths' sequence
    std::uint64_t orderState_;  // the due loops' order's, apart, so the lengths never depend on it
    std::int64_t frame_ = 0;
    double now_ = 0.0;         // the varying mode's clock
    double lastLength_ = 0.0;  // the frame that ended as this one began
    double nextLength_ = 0.0;  // the frame that begins now
    int counter_ = 0;
    std::vector<FlightLoop> loops_;  // removed loops leave the vector
    std::vector<std::size_t> due_;
};

}  // namespace zsim
