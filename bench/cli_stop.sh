#!/bin/bash
# How fast kseries-cli stops on SIGTERM and SIGINT, and how long a fleet send with one dead
# target takes with and without --keep-going. Everything goes to loopback.
#
#   bench/cli_stop.sh [build/src/cli/kseries-cli]
#
# For each case: the signal's time to the program's exit, its exit status and what it said.
# The fleet part needs root (a network namespace of its own with a prohibit rule); it is
# skipped otherwise.
set -u
cli=${1:-build/src/cli/kseries-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ $i -lt 20000 ]; do
    echo "127.0.$((i / 250)).$((i % 250 + 2))"
    i=$((i + 1))
done >"$work/t20000.txt"
now() { date +%s%N; }

stop_case() { # NAME SIGNAL DELAY ARGS...
    local name=$1 signal=$2 delay=$3
    shift 3
    "$cli" --udp-port 50999 --local-port 0 --quiet "$@" 2>"$work/err" &
    local pid=$!
    sleep "$delay"
    local sent
    sent=$(now)
    kill "-$signal" $pid
    wait $pid
    local status=$?
    local ended
    ended=$(now)
    printf '%-34s %-7s exit %3d  signal->exit %5.1f ms  %s\n' "$name" "$signal" $status \
        "$(awk -v a="$sent" -v b="$ended" "BEGIN { print (b - a) / 1e6 }")" "$(tail -1 "$work/err")"
}

echo "== stop signals (before: the work ran to its end and exited 0)"
stop_case "comform to 20,000 targets" TERM 1 --targets "$work/t20000.txt" comform
stop_case "comform to 20,000 targets" INT 1 --targets "$work/t20000.txt" comform
stop_case "blink --repeat 100" TERM 1 --udp 127.0.0.2 blink --repeat 100 --hold1 300 --hold2 300
stop_case "chase --cycles 1000" INT 1 --udp 127.0.0.2 chase --cycles 1000
stop_case "sweep --passes 100" INT 1 --udp 127.0.0.2 sweep --passes 100 --channels 1,2
stop_case "wait 8000" TERM 0.5 --udp 127.0.0.2 wait 8000
printf 'comform\nwait 8000\ncomform\n' >"$work/script"
stop_case "script: comform, wait 8000, comform" TERM 0.5 --udp 127.0.0.2 --script "$work/script"

echo "== a fleet of 1,000 targets, the 2nd refused by the system"
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: needs root"
    exit 0
fi
head -1000 "$work/t20000.txt" >"$work/t1000.txt"
unshare -n bash -c '
    ip link set lo up
    ip rule add pref 100 table local && ip rule del pref 0 table local
    ip rule add pref 10 to 127.0.0.3 prohibit
    for mode in "" --keep-going; do
        start=$(date +%s%N)
        "$0" --targets "$1" --udp-port 50999 --local-port 0 --quiet $mode comform 2>"$2/err"
        status=$?
        end=$(date +%s%N)
        printf "%-14s exit %d  %6.1f ms  %s\n" "${mode:-default}" $status \
            "$(awk -v a=$start -v b=$end "BEGIN { print (b - a) / 1e6 }")" "$(head -c 160 "$2/err" | tr "\n" " ")"
    done' "$cli" "$work/t1000.txt" "$work"
