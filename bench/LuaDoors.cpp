/*
 * Runs the script in a Lua state of its own. The constructor executes it once and stores its
 * function and table in the registry, so each frame fetches them by integer key. Because the table
 * itself is held, the script has to update it in place; assigning a new one to the global would go
 * unseen here.
 */
#include "LuaDoors.h"

#include <lua.hpp>

// Lua 5.1, whose API LuaJIT has, names no success.
#if !defined(LUA_OK)
#define LUA_OK 0
#endif

#include "BenchPlugin.h"

namespace bench {

LuaDoors::LuaDoors() : lua_(luaL_newstate())
{
    if (lua_ == nullptr)
        fail("cannot create a Lua state");
    luaL_openlibs(lua_);
    // Set before the script runs, so its top-level code can already read it.
    lua_pushinteger(lua_, kParts);
    lua_setglobal(lua_, "part_count");
    if (luaL_dofile(lua_, ZLV_BENCH_LUA) != LUA_OK)
        fail(std::string("cannot run " ZLV_BENCH_LUA ": ") + lua_tostring(lua_, -1));
    lua_getglobal(lua_, "frame");
    if (!lua_isfunction(lua_, -1))
        fail(ZLV_BENCH_LUA " defines no function frame");
    frameRef_ = luaL_ref(lua_, LUA_REGISTRYINDEX);
    lua_getglobal(lua_, "positions");
    if (!lua_istable(lua_, -1))
        fail(ZLV_BENCH_LUA " defines no table positions");
    positionsRef_ = luaL_ref(lua_, LUA_REGISTRYINDEX);
}

LuaDoors::~LuaDoors()
{
    lua_close(lua_);
}

int LuaDoors::frame(int pressed, int* positions)
{
    lua_rawgeti(lua_, LUA_REGISTRYINDEX, frameRef_);
    // Lua counts from 1, so part 0 is passed as 1.
    lua_pushinteger(lua_, pressed + 1);
    if (lua_pcall(lua_, 1, 0, 0) != LUA_OK)
        fail(std::string("frame() failed: ") + lua_tostring(lua_, -1));
    lua_rawgeti(lua_, LUA_REGISTRYINDEX, positionsRef_);
    int sum = 0;
    for (int i = 0; i < kParts; ++i) {
        lua_rawgeti(lua_, -1, i + 1);
        const int v = static_cast<int>(lua_tointeger(lua_, -1));
        // Popping the value puts the table back at -1 for the next read.
        lua_pop(lua_, 1);
        if (positions != nullptr)
            positions[i] = v;
        sum += v;
    }
    lua_pop(lua_, 1);
    return sum;
}

}  // namespace bench
