# SPDX-License-Identifier: MIT
# Shared part of the mingw-w64 toolchain files; they set `triple` first.
set(CMAKE_SYSTEM_NAME Windows)
# The -posix variants: the default (win32 thread model) has no std::thread,
# which the program's parallel runs use. Everything is linked statically, so
# the binaries still need nothing beyond Windows' own DLLs.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests of the Windows build run under wine.
find_program(PLATEBEND_WINE NAMES wine)
if(PLATEBEND_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLATEBEND_WINE})
endif()
