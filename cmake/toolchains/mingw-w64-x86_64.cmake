# Cross build for 64-bit Windows with Debian's mingw-w64 (x86_64-w64-mingw32).
#
#   cmake -S . -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Thread model (ZLV_MINGW_THREADS): "posix", the default, has std::thread and
# std::mutex, which GoogleTest needs; "win32" has neither in GCC 12 but needs
# no winpthread at all. Either way everything is linked with static runtimes
# (see below), so a DLL or .exe built here imports only the Windows system
# DLLs (KERNEL32, msvcrt) and the libraries it names itself.
#
# Programs built here run under Wine: CMAKE_CROSSCOMPILING_EMULATOR lets
# add_test() and try_run() start them with no wrapper of their own. Wine
# reads WINEPREFIX and WINEDEBUG from the environment of ctest (and of the
# build, for gtest_discover_tests() in its default POST_BUILD mode).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZLV_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZLV_MINGW_THREADS "posix" CACHE STRING "mingw-w64 thread model: posix or win32")
set_property(CACHE ZLV_MINGW_THREADS PROPERTY STRINGS posix win32)

# The variant binaries are named outright: the unsuffixed names are Debian
# alternatives and may point at either model.
find_program(ZLV_MINGW_CC NAMES ${ZLV_MINGW_TRIPLE}-gcc-${ZLV_MINGW_THREADS} REQUIRED)
find_program(ZLV_MINGW_CXX NAMES ${ZLV_MINGW_TRIPLE}-g++-${ZLV_MINGW_THREADS} REQUIRED)
find_program(ZLV_MINGW_RC NAMES ${ZLV_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_C_COMPILER ${ZLV_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZLV_MINGW_CXX})
set(CMAKE_RC_COMPILER ${ZLV_MINGW_RC})
# The -posix/-win32 suffix keeps CMake from deriving the binutils' names from
# the compiler's, so they are named here too.
find_program(CMAKE_AR NAMES ${ZLV_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${ZLV_MINGW_TRIPLE}-ranlib REQUIRED)
find_program(CMAKE_DLLTOOL NAMES ${ZLV_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(ZLV_MINGW_OBJDUMP NAMES ${ZLV_MINGW_TRIPLE}-objdump REQUIRED)

# Headers and libraries come from the target's tree only; helper programs
# (code generators and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtimes, so nothing built here needs libgcc_s_seh-1.dll,
# libstdc++-6.dll or libwinpthread-1.dll beside it. The posix model's
# libstdc++ needs winpthread, and the compiler driver adds -lpthread at the
# very end of the link line, after anything a flag here could place, so only
# -static keeps it out; the Windows system DLLs have import libraries alone
# and stay dynamic all the same. A CMAKE_*_LINKER_FLAGS given on the command
# line replaces these defaults.
if(ZLV_MINGW_THREADS STREQUAL "posix")
  set(ZLV_MINGW_STATIC_RUNTIME "-static")
else()
  set(ZLV_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")

find_program(ZLV_WINE NAMES wine)
if(ZLV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZLV_WINE})
endif()
