#include "sim/FlightLoops.h"

#include <algorithm>
#include <cmath>

namespace zsim {

FlightLoops::FlightLoops(int fps) : fps_(fps > 0 ? fps : 60) {}

std::int64_t FlightLoops::scheduleFor(float delay) const
{
    return scheduleFrom(frame_, delay);
}

std::int64_t FlightLoops::scheduleFrom(std::int64_t from, float delay) const
{
    // A delay beyond any session (or not a number at all) is a call that
    // never comes.
    const double kNever = 1e12;
    if (!std::isfinite(delay) || std::fabs(double(delay)) * fps_ > kNever)
        return -1;
    std::int64_t frame = -1;
    if (delay > 0.0f) {
        // Delays arrive as 32-bit floats (0.05f is a hair above 0.05), so a
        // frame boundary within a thousandth of a frame counts as reached.
        const double target = (timeOf(from) + double(delay)) * fps_;
        frame = static_cast<std::int64_t>(std::ceil(target - 1e-3));
    } else if (delay < 0.0f) {
        auto frames = static_cast<std::int64_t>(std::llround(-double(delay)));
        frame = from + std::max<std::int64_t>(frames, 1);
    } else {
        return -1;
    }
    // Never in a frame that has begun already.
    return std::max(frame, frame_ + 1);
}

FlightLoop* FlightLoops::liveLoop(XPLMFlightLoop_f fn, void* refcon)
{
    for (FlightLoop& l : loops_)
        if (l.fn == fn && l.refcon == refcon && !l.dead)
            return &l;
    return nullptr;
}

const FlightLoop* FlightLoops::find(XPLMFlightLoop_f fn, void* refcon) const
{
    return const_cast<FlightLoops*>(this)->liveLoop(fn, refcon);
}

bool FlightLoops::add(int owner, XPLMFlightLoop_f fn, float interval, void* refcon)
{
    if (FlightLoop* registered = liveLoop(fn, refcon)) {
        registered->nextFrame = scheduleFor(interval);
        registered->lastCallTime = now();
        return false;
    }
    FlightLoop loop;
    loop.fn = fn;
    loop.refcon = refcon;
    loop.owner = owner;
    loop.nextFrame = scheduleFor(interval);
    loop.lastCallTime = now();
    loops_.push_back(loop);
    return true;
}

bool FlightLoops::remove(XPLMFlightLoop_f fn, void* refcon)
{
    FlightLoop* loop = liveLoop(fn, refcon);
    if (loop == nullptr)
        return false;
    // Indexes handed out for the current frame must stay valid, so the
    // entry is only emptied here and swept at the next advance.
    loop->fn = nullptr;
    loop->nextFrame = -1;
    return true;
}

std::vector<const FlightLoop*> FlightLoops::liveOf(int owner) const
{
    std::vector<const FlightLoop*> live;
    for (const FlightLoop& l : loops_)
        if (l.owner == owner && l.fn != nullptr && !l.dead)
            live.push_back(&l);
    return live;
}

const std::vector<std::size_t>& FlightLoops::advance()
{
    loops_.erase(
        std::remove_if(loops_.begin(), loops_.end(), [](const FlightLoop& l) { return l.fn == nullptr; }),
        loops_.end());
    ++frame_;
    ++counter_;
    due_.clear();
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        const FlightLoop& l = loops_[i];
        if (!l.dead && l.fn != nullptr && l.nextFrame >= 0 && l.nextFrame <= frame_)
            due_.push_back(i);
    }
    return due_;
}

bool FlightLoops::setInterval(XPLMFlightLoop_f fn, void* refcon, float interval, bool relativeToNow)
{
    FlightLoop* loop = liveLoop(fn, refcon);
    if (loop == nullptr)
        return false;
    const std::int64_t from = relativeToNow ? frame_ : std::llround(loop->lastCallTime * fps_);
    loop->nextFrame = scheduleFrom(from, interval);
    return true;
}

void FlightLoops::reschedule(std::size_t index, float result)
{
    FlightLoop& loop = loops_[index];
    loop.lastCallTime = now();
    loop.lastResult = result;
    ++loop.calls;
    if (loop.fn != nullptr)
        loop.nextFrame = scheduleFor(result);
}

void FlightLoops::markDead(int owner)
{
    for (FlightLoop& loop : loops_)
        if (loop.owner == owner && loop.fn != nullptr)
            loop.dead = true;
}

}  // namespace zsim
