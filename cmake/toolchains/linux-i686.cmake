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

# -m32 on every compile and link, including CMake's own compiler checks.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# 32-bit libraries live in lib32 and i386-linux-gnu directories; the 64-bit
# ones in lib/x86_64-linux-gnu must never be picked up.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS OFF)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB32_PATHS ON)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# A 64-bit x86 kernel runs these programs itself: tests, try_run() and
# gtest_discover_tests() start them directly instead of looking for an
# emulator.
set(CMAKE_CROSSCOMPILING FALSE)
