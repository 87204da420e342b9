#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the browser page into build-web/ (or the directory given) with
# Debian's emscripten, and prints the path of its index.html. The folder is
# self-contained: the engine (the library's own C++ as WebAssembly) is
# inside the JavaScript, so the page works opened from a file, offline.
#
# The build is the project's CMake build under emscripten's toolchain
# (web/CMakeLists.txt), in the folder's .cmake/.
#
#   scripts/build-web.sh [OUT_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build="$out/.cmake"
# Debian's emscripten runs its tools with the system's Node and acorn.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# Configured once; later runs rebuild what changed (CMake configures again by
# itself when a CMakeLists.txt changes).
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  generator=
  if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
  # shellcheck disable=SC2086
  emcmake cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release \
    -DPLATEBEND_BUILD_CLI=OFF -DPLATEBEND_BUILD_TESTS=OFF -DPLATEBEND_BUILD_PYTHON=OFF \
    -DPLATEBEND_WEB_DIR="$out" >&2
fi
cmake --build "$build" --target platebend_web >&2
echo "$out/index.html"
