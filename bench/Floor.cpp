// Kept in its own unit so that no call into it can be inlined where the
// frame is driven.
#include "Floor.h"

#include <utility>

namespace bench {

namespace {

int gSource[27];
int gSink[27];

template <int K>
float FloorStep(float, float, int, void*)
{
    gSink[K] = gSource[K];
    return 0.0f;
}

template <int K>
int FloorRead(void*)
{
    const int v = gSource[9 + K];
    gSink[9 + K] = v;
    return v;
}

template <int K>
void FloorPress(void*)
{
    gSink[18 + K] = gSource[18 + K];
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
    return make(std::make_integer_sequence<int, 9>());
}

}  // namespace bench
