# SPDX-License-Identifier: MIT
# Cross-build for 32-bit x86 Linux with Debian's i686-linux-gnu toolchain.
# It checks the 32-bit code generation (SSE2 doubles, the x87 parts of the
# C++ runtime) where 32-bit Windows programs cannot be run; the programs
# run under qemu user emulation:
#   cmake -S . -B build-i686 --toolchain cmake/toolchains/linux-i686.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(PLATEBEND_QEMU NAMES qemu-i386)
if(PLATEBEND_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLATEBEND_QEMU} -L /usr/i686-linux-gnu)
endif()
