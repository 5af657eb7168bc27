#!/bin/sh
# What a build costs in CPU (user + system seconds of every compiler and linker it runs):
# a clean build with tests and benchmarks, as tools/test.sh builds them (the dev preset), then
# the rebuild after touching one core source file. Three runs of each, on a clean clone of
# the given commit, without ccache.
#
#   bench/build_cost.sh [COMMIT] [RUNS]      (default: HEAD, 3)
set -eu
commit=${1:-HEAD}
runs=${2:-3}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
sha=$(git -C "$repo" rev-parse --short "$commit")
work=$(mktemp -d "${TMPDIR:-/tmp}/build-cost-$sha.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
git clone -q "$repo" "$work/src"
git -C "$work/src" checkout -q "$sha"
touched=src/core/conversion.cpp
export CCACHE_DISABLE=1

# CPU seconds of a command and all its children, from /usr/bin/time.
cpu_of() {
    /usr/bin/time -f "%U %S %e" -o "$work/time" "$@" >"$work/log" 2>&1 ||
        { tail -20 "$work/log" >&2; exit 1; }
    awk '{ printf "%.1f cpu s (%.1f wall s)", $1 + $2, $3 }' "$work/time"
}

echo "commit $sha, $(nproc) cores"
run=1
while [ "$run" -le "$runs" ]; do
    rm -rf "$work/build"
    # The tests' build: the dev preset where the commit has one.
    if [ -f "$work/src/CMakePresets.json" ]; then
        (cd "$work/src" && cmake --preset dev -B "$work/build") >"$work/log" 2>&1
    else
        cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/log" 2>&1
    fi || { tail -20 "$work/log" >&2; exit 1; }
    clean=$(cpu_of cmake --build "$work/build")
    touch "$work/src/$touched"
    again=$(cpu_of cmake --build "$work/build")
    echo "run $run: clean build $clean; after touching $touched $again"
    run=$((run + 1))
done
