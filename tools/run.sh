#!/bin/sh
# Installs what is missing, builds in Release and starts the program.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release
exec build-release/src/app/kseries "$@"
