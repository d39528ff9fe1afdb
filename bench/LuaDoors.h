// The nine parts as a Lua 5.4 script (doors.lua), driven the way a
// scripting plug-in drives one: one call into the script a frame, then the
// nine positions read back out of it for the datarefs.
#pragma once

struct lua_State;

namespace bench {

class LuaDoors {
public:
    LuaDoors();
    ~LuaDoors();
    LuaDoors(const LuaDoors&) = delete;
    LuaDoors& operator=(const LuaDoors&) = delete;

    // One frame with a press of part `pressed` (0 to 8); the sum of the
    // nine positions read afterwards, which are left in `positions` when
    // it is given.
    int frame(int pressed, int* positions = nullptr);

private:
    lua_State* lua_;
    int frameRef_;
    int positionsRef_;
};

}  // namespace bench
