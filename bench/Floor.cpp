// Kept in its own unit so that no call into it can be inlined where the
// frame is driven.
#include "Floor.h"

#include <utility>

namespace bench {

namespace {

int gSource[3 * kParts];
int gSink[3 * kParts];

template <int K>
float FloorStep(float, float, int, void*)
{
    gSink[K] = gSource[K];
    return 0.0f;
}

template <int K>
int FloorRead(void*)
{
    const int v = gSource[kParts + K];
    gSink[kParts + K] = v;
    return v;
}

template <int K>
void FloorPress(void*)
{
    gSink[2 * kParts + K] = gSource[2 * kParts + K];
}

template <int... K>
FrameCalls make(std::integer_sequence<int, K...>)
{
    FrameCalls c{};
    ((c.step[K] = FloorStep<K>), ...);
    ((c.read[K] = FloorRead<K>), ...);
    ((c.press[K] = FloorPress<K>), ...);
    return c;
}

}  // namespace

FrameCalls floorCalls()
{
    return make(std::make_integer_sequence<int, kParts>());
}

}  // namespace bench
