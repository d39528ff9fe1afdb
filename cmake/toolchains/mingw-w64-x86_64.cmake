# Cross build for 64-bit Windows with Debian's mingw-w64 (x86_64-w64-mingw32).
#
#   cmake -S . -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# The win32 thread model is preferred: its libstdc++ needs no libwinpthread,
# so with -static-libgcc -static-libstdc++ a DLL imports nothing but the
# Windows system DLLs and the libraries it names. Code that needs std::thread
# or std::mutex must use the posix model instead (ZLV_MINGW_THREADS=posix)
# and then also link -Wl,-Bstatic,-lwinpthread,-Bdynamic to stay free of
# libwinpthread-1.dll.
#
# Programs built here run under Wine; CMAKE_CROSSCOMPILING_EMULATOR lets
# add_test() and try_run() start them without a wrapper of their own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZLV_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZLV_MINGW_THREADS "win32" CACHE STRING "mingw-w64 thread model: win32 or posix")
set_property(CACHE ZLV_MINGW_THREADS PROPERTY STRINGS win32 posix)

# Name the variant binaries directly: the unsuffixed names follow Debian's
# alternatives and point at whichever model was installed last.
find_program(ZLV_MINGW_CC NAMES ${ZLV_MINGW_TRIPLE}-gcc-${ZLV_MINGW_THREADS} ${ZLV_MINGW_TRIPLE}-gcc REQUIRED)
find_program(ZLV_MINGW_CXX NAMES ${ZLV_MINGW_TRIPLE}-g++-${ZLV_MINGW_THREADS} ${ZLV_MINGW_TRIPLE}-g++ REQUIRED)
find_program(ZLV_MINGW_RC NAMES ${ZLV_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_C_COMPILER ${ZLV_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZLV_MINGW_CXX})
set(CMAKE_RC_COMPILER ${ZLV_MINGW_RC})
# Named here because the -win32/-posix suffix keeps CMake from deriving the
# binutils names from the compiler's.
find_program(CMAKE_AR NAMES ${ZLV_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${ZLV_MINGW_TRIPLE}-ranlib REQUIRED)
find_program(ZLV_MINGW_DLLTOOL NAMES ${ZLV_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(ZLV_MINGW_OBJDUMP NAMES ${ZLV_MINGW_TRIPLE}-objdump REQUIRED)
set(CMAKE_DLLTOOL ${ZLV_MINGW_DLLTOOL})

# Headers and libraries come from the target's sysroot only; helper programs
# (code generators and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtimes for every executable and DLL, so nothing built here needs
# libgcc_s_seh-1.dll or libstdc++-6.dll beside it.
set(ZLV_MINGW_STATIC_RUNTIME "-static-libgcc -static-libstdc++")
if(ZLV_MINGW_THREADS STREQUAL "posix")
  string(APPEND ZLV_MINGW_STATIC_RUNTIME " -Wl,-Bstatic,-lwinpthread,-Bdynamic")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZLV_MINGW_STATIC_RUNTIME}")

find_program(ZLV_WINE NAMES wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZLV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZLV_WINE})
endif()
