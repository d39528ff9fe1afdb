# 32-bit x86 Linux build on a 64-bit Debian host, with the native GCC or
# Clang and Debian's multilib (gcc-multilib, g++-multilib).
#
#   cmake -S . -B build-m32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i686.cmake
#   (add -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang for Clang)
#
# Debian ships GoogleTest for the host architecture only, so a 32-bit build
# compiles it from its sources, /usr/src/googletest, with add_subdirectory().

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()

# -m32 travels with the compiler itself, so it reaches every compile and
# link, CMake's own compiler checks included, and survives a CMAKE_CXX_FLAGS
# or CMAKE_EXE_LINKER_FLAGS given on the command line (those replace the
# *_FLAGS_INIT defaults, which would silently give a 64-bit build).
set(CMAKE_C_COMPILER_ARG1 -m32)
set(CMAKE_CXX_COMPILER_ARG1 -m32)

# Debian's multilib puts the 32-bit libraries in /usr/lib32 and /lib32,
# which CMake's Linux platform file leaves out of find_library() on Debian
# (it switches the lib32 search off for native builds), so they are named
# here; the 64-bit multiarch directories must never be picked up, nor the
# 64-bit GoogleTest package in them.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
list(PREPEND CMAKE_SYSTEM_LIBRARY_PATH /usr/lib32 /lib32)
list(APPEND CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake/GTest)

# A 64-bit x86 kernel runs these programs itself: tests, try_run() and
# gtest_discover_tests() start them directly instead of looking for an
# emulator.
set(CMAKE_CROSSCOMPILING FALSE)
