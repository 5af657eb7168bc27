#!/bin/sh
# Runs a benchmark three times while the machine is kept busy: one `yes` on every core but
# one, started here and stopped when the runs end.
#
#   bench/run_busy.sh build/bench/bench_udp_flood --storm
set -u
[ $# -ge 1 ] || { echo "usage: $0 BENCHMARK [ARGS...]" >&2; exit 2; }
pids=""
cores=$(nproc)
i=1
while [ "$i" -lt "$cores" ]; do
    yes >/dev/null &
    pids="$pids $!"
    i=$((i + 1))
done
trap 'kill $pids 2>/dev/null' EXIT INT TERM
sleep 1
for run in 1 2 3; do
    echo "== run $run of 3: $*"
    QT_QPA_PLATFORM=offscreen "$@" 2>/dev/null
    echo "== exit status $?"
done
