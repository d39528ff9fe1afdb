# 64-bit Arm Linux build on an x86_64 Debian host: Clang targeting
# aarch64-linux-gnu over Debian's cross C and C++ libraries and binutils
# (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross, ...), and GoogleTest
# from Debian's arm64 packages by multiarch (libgtest-dev:arm64); the
# programs run under user-mode QEMU (qemu-user-static). The host built so
# loads a Mac plug-in's arm64 slice.
#
# Debian's cross GCC (g++-aarch64-linux-gnu) would do as well, but it
# conflicts with gcc-multilib, which the 32-bit build needs on the same
# machine; Clang finds the cross GCC's libraries without it.
#
#   cmake --preset mac64-arm64   (scripts/install-deps arm64 installs all this)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)

# The target's C library is in /usr/aarch64-linux-gnu; its multiarch
# libraries (GoogleTest) in /usr/lib/aarch64-linux-gnu. The build
# machine's own must never be picked up.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake/GTest)

# Programs, tests and test discovery run under QEMU, with the target's
# libraries found where the cross toolchain keeps them.
find_program(ZLV_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZLV_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
