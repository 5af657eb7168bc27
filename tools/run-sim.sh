#!/bin/sh
# Installs what is missing, builds the controller simulator in Release and starts it with
# the options given (see --help).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release --target kseries-sim
exec build-release/src/sim/kseries-sim "$@"
