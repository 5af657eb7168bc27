#!/bin/sh
# Installs what is missing, builds and runs every test, offscreen (no display needed). The
# build is the dev preset of CMakePresets.json, in build/.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
