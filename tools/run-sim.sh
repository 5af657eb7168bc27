#!/bin/sh
# Installs what is missing, builds the controller simulator in Release and starts it with
# the options given (see --help).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release
cmake --build --preset release --target kseries-sim
exec build-release/src/sim/kseries-sim "$@"
