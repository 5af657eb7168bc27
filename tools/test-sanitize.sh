#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test there, offscreen. A sanitizer finding fails the test that met it.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
# g++ here, clang++ in the plain build: both compilers build every change.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DKSERIES_SANITIZE=ON -DKSERIES_BUILD_BENCH=OFF
cmake --build build-sanitize
cd build-sanitize
# A small quarantine keeps the tests that read their own memory use meaningful; leaks are
# reported (and fail the test) only for the program's code, not for the libraries below it.
ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:abort_on_error=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$(pwd)/../tools/lsan.supp:print_suppressions=0" \
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j2
