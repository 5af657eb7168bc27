#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test there, offscreen. A sanitizer finding fails the test that met it. The
# build is the sanitize preset of CMakePresets.json (g++), in build-sanitize/; the sanitizers'
# options are in its test preset.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
