# Read after CMake's rules for a Mac compiler (see zig-macos.cmake): zig
# refuses the linker's -v that those rules add to CMake's compiler probe.
set(CMAKE_C_VERBOSE_FLAG "-v")
set(CMAKE_CXX_VERBOSE_FLAG "-v")
