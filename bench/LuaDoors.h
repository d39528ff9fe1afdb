// The nine parts as a Lua script (doors.lua), driven the way a scripting
// plug-in drives one: one call into the script a frame, then the nine
// positions read back out of it for the datarefs. Built against Lua 5.4 in
// zelvane-bench, and against LuaJIT (the Lua 5.1 API) in
// zelvane-bench-luajit.
#pragma once

// The script's name in the benchmarks and their report.
#if defined(ZLV_BENCH_LUAJIT)
#define ZLV_BENCH_SCRIPT "LuaJIT"
#define ZLV_BENCH_SCRIPT_RUN "frame/luajit"
#else
#define ZLV_BENCH_SCRIPT "Lua 5.4"
#define ZLV_BENCH_SCRIPT_RUN "frame/lua"
#endif

struct lua_State;

namespace bench {

class LuaDoors {
public:
    LuaDoors();
    ~LuaDoors();
    LuaDoors(const LuaDoors&) = delete;
    LuaDoors& operator=(const LuaDoors&) = delete;

    // One frame with a press of part `pressed` (0 to kParts - 1); the sum of the
    // parts' positions read afterwards, which are left in `positions` when
    // it is given.
    int frame(int pressed, int* positions = nullptr);

private:
    lua_State* lua_;
    int frameRef_;
    int positionsRef_;
};

}  // namespace bench
