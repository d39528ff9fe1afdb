#include "sim/FlightLoops.h"

#include <algorithm>
#include <cmath>

namespace zsim {

FlightLoops::FlightLoops(int fps, FrameTiming timing, std::uint64_t seed)
    : fps_(fps > 0 ? fps : 60), timing_(timing), state_(seed), orderState_(seed ^ 0x6F72646572ull)
{
    lastLength_ = framePeriod();
    nextLength_ = drawLength();
}

std::uint64_t FlightLoops::next(std::uint64_t& state)
{
    // splitmix64: the same numbers from the same seed on every system,
    // which a standard library's distributions do not promise.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double FlightLoops::drawLength()
{
    if (timing_ == FrameTiming::Exact)
        return framePeriod();
    const double unit = double(next(state_) >> 11) / double(1ull << 53);  // [0, 1)
    return framePeriod() * (1.0 + kFrameSpread * (2.0 * unit - 1.0));
}

double FlightLoops::nextFrameTime() const
{
    return timing_ == FrameTiming::Exact ? timeOf(frame_ + 1) : now_ + nextLength_;
}

double FlightLoops::lastFrameLength() const
{
    return timing_ == FrameTiming::Exact ? framePeriod() : lastLength_;
}

void FlightLoops::scheduleFrom(FlightLoop& loop, std::int64_t from, double fromTime, float delay) const
{
    loop.nextFrame = -1;
    loop.nextTime = 0.0;
    // A delay beyond any session (or not a number at all) is a call that
    // never comes.
    const double kNever = 1e12;
    if (!std::isfinite(delay) || std::fabs(double(delay)) * fps_ > kNever || delay == 0.0f)
        return;
    std::int64_t frame = -1;
    if (delay < 0.0f) {
        auto frames = static_cast<std::int64_t>(std::llround(-double(delay)));
        frame = from + std::max<std::int64_t>(frames, 1);
    } else if (timing_ == FrameTiming::Exact) {
        // Delays arrive as 32-bit floats (0.05f is a hair above 0.05), so a
        // frame boundary within a thousandth of a frame counts as reached.
        const double target = (timeOf(from) + double(delay)) * fps_;
        frame = static_cast<std::int64_t>(std::ceil(target - 1e-3));
    } else {
        // The first frame that begins at or after the deadline, the delay
        // taken as the float it is: never a frame early, however close.
        loop.nextTime = fromTime + double(delay);
        frame = frame_ + 1;
    }
    // Never in a frame that has begun already.
    loop.nextFrame = std::max(frame, frame_ + 1);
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
        scheduleFor(*registered, interval);
        registered->lastCallTime = now();
        registered->lastCallFrame = frame_;
        return false;
    }
    FlightLoop loop;
    loop.fn = fn;
    loop.refcon = refcon;
    loop.owner = owner;
    scheduleFor(loop, interval);
    loop.lastCallTime = now();
    loop.lastCallFrame = frame_;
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
    now_ += nextLength_;
    lastLength_ = nextLength_;
    nextLength_ = drawLength();
    due_.clear();
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        const FlightLoop& l = loops_[i];
        if (!l.dead && l.fn != nullptr && l.nextFrame >= 0 && l.nextFrame <= frame_ && now_ >= l.nextTime)
            due_.push_back(i);
    }
    // The simulator runs due loops in no fixed order (Fisher-Yates, from
    // the order's own sequence).
    if (timing_ == FrameTiming::Varying)
        for (std::size_t i = due_.size(); i > 1; --i)
            std::swap(due_[i - 1], due_[std::size_t(next(orderState_) % i)]);
    return due_;
}

bool FlightLoops::setInterval(XPLMFlightLoop_f fn, void* refcon, float interval, bool relativeToNow)
{
    FlightLoop* loop = liveLoop(fn, refcon);
    if (loop == nullptr)
        return false;
    if (relativeToNow)
        scheduleFor(*loop, interval);
    else if (timing_ == FrameTiming::Exact)
        scheduleFrom(*loop, std::llround(loop->lastCallTime * fps_), loop->lastCallTime, interval);
    else
        scheduleFrom(*loop, loop->lastCallFrame, loop->lastCallTime, interval);
    return true;
}

void FlightLoops::reschedule(std::size_t index, float result)
{
    FlightLoop& loop = loops_[index];
    loop.lastCallTime = now();
    loop.lastCallFrame = frame_;
    loop.lastResult = result;
    ++loop.calls;
    if (loop.fn != nullptr)
        scheduleFor(loop, result);
}

void FlightLoops::markDead(int owner)
{
    for (FlightLoop& loop : loops_)
        if (loop.owner == owner && loop.fn != nullptr)
            loop.dead = true;
}

}  // namespace zsim
