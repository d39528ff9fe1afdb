# WebAssembly with Debian's Emscripten (3.1.6, its system libraries built
# ahead in the package's own cache), for zelvane-sim run under Node.js:
#
#   cmake --preset web
#
# Emscripten's optimiser parses JavaScript with acorn, which Debian keeps in
# /usr/share/nodejs, where a Node.js not Debian's own does not look; every
# compile and link is given that folder through the launcher.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(ZLV_EMSCRIPTEN_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_COMPILER_LAUNCHER ${ZLV_EMSCRIPTEN_ENV})
set(CMAKE_CXX_COMPILER_LAUNCHER ${ZLV_EMSCRIPTEN_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${ZLV_EMSCRIPTEN_ENV})

# The tools catch what the host and the file system throw; Emscripten drops
# every catch unless told otherwise. WebAssembly's own exceptions (every
# current browser and Node.js has them; the system libraries' "-except"
# builds) cost nothing until thrown, where Emscripten's older kind sends
# each call that may throw out to JavaScript and back. The link optimises
# too (Binaryen), as the compile does. A program grows its memory as an
# aircraft's files need.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-O3")
# ctest starts the programs under Node.js, with no fetch of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
