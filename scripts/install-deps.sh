#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages platebend needs to build and test, if any
# are missing. Extra package names may be given as arguments.
set -eu
packages="cmake ninja-build g++ pkgconf python3 python3-venv python3-setuptools python3-wheel python3-numpy python3-pytest python3-matplotlib python3-pandas python3-distributed libgtest-dev libcli11-dev libtomlplusplus-dev libboost-dev libeigen3-dev python3-mpmath python3-scipy locales-all valgrind emscripten node-acorn nodejs chromium poppler-utils $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
here=$(cd "$(dirname "$0")/.." && pwd)
# The browser test's driver (playwright-core, from the npm registry; it
# drives Debian's chromium and downloads no browser).
web_driver() {
    if [ ! -d "$here/tests/web/node_modules/playwright-core" ] && command -v npm >/dev/null; then
        (cd "$here/tests/web" && npm ci --no-audit --no-fund --silent)
    fi
}
if [ -z "$missing" ]; then
    web_driver
    exit 0
fi
as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
# A package of another architecture (wine32:i386) needs that architecture.
for p in $missing; do
    arch=${p#*:}
    if [ "$arch" != "$p" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        $as_root dpkg --add-architecture "$arch"
    fi
done
echo "installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
web_driver
