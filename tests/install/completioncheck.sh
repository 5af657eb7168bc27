#!/bin/bash
# kseries-cli's bash completion, called as bash calls it: the command line split into
# COMP_WORDS where bash splits it (blanks, '=' and ':'), COMP_CWORD on the last word.
#   bash completioncheck.sh COMPLETION-FILE
set -u

# shellcheck source=/dev/null
source "$1" || exit 1
if ! complete -p kseries-cli >/dev/null; then
    echo "FAIL: $1 registers no completion for kseries-cli"
    exit 1
fi

# File names complete relative to a folder of our own.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir scripts
touch hall-a.txt hall-b.txt default.ini scripts/setup-station-4.txt

failures=0
# check LINE EXPECTED...: completing the last word of LINE (after a trailing blank, a new
# empty word) offers exactly EXPECTED, in any order.
check()
{
    local line=$1 split
    shift
    split=${line//=/ = }
    split=${split//:/ : }
    local -a COMP_WORDS
    read -ra COMP_WORDS <<<"$split"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    local COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _kseries_cli
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line': expected [$want], got [$got]"
        failures=$((failures + 1))
    fi
}
none=() # nothing to offer

commands=(comform level send master onoff pages ip text-level blink chase sweep raw wait
          listen)
params=(Client_IP_Address Gateway_Address Subnet_Mask_Address Domain_Name_System_Address
        Server_IP_Address Server_Port_Number Mac_Address Client_Port_Number)

# Commands, and the program's options before them.
check 'kseries-cli ' "${commands[@]}"
check 'kseries-cli le' level
check 'kseries-cli l' level listen
check 'kseries-cli --s' --serial --stop-bits --script
check 'kseries-cli --d' --data-bits --dry-run
check 'kseries-cli --quiet --help-' --help-all
check 'kseries-cli --ex' --expect-reply
# An option's value is no command, also when given after '='.
check 'kseries-cli --udp level le' level
check 'kseries-cli --targets ip --udp-port=50000 --json ip ' read write
check 'kseries-cli --wait 300 --v' --version
# A script takes no command.
check 'kseries-cli --script run.txt ' "${none[@]}"
check 'kseries-cli --script - --j' --json

# The serial settings' choices.
check 'kseries-cli --parity ' none even odd mark space
check 'kseries-cli --parity=o' odd
check 'kseries-cli --parity=' none even odd mark space
check 'kseries-cli --flow h' hardware
check 'kseries-cli --flow ' none hardware software
check 'kseries-cli --stop-bits ' 1 2
check 'kseries-cli --serial ttyUSB0 --data-bits ' 5 6 7 8
check 'kseries-cli --baud 1' 1200 19200 115200
# Devices, by path or by the bare name --serial also takes.
devices=(/dev/tty*)
[[ -e ${devices[0]} ]] || devices=()
check 'kseries-cli --serial ' "${devices[@]}"
check 'kseries-cli --serial /dev/tty' "${devices[@]}"
check 'kseries-cli --serial tty' "${devices[@]#/dev/}"
check 'kseries-cli --serial scripts/' scripts/setup-station-4.txt

# Each command's options, anywhere among its arguments, and their values.
check 'kseries-cli level --m' --model
check 'kseries-cli level --model ' KA KB KC
check 'kseries-cli --serial ttyS0 master 3 --model=K' KA KB KC
check 'kseries-cli master --' --model --channels --help
check 'kseries-cli sweep --channels 1,2 --' --passes --from --channels --help
check 'kseries-cli blink --h' --help --hold1 --hold2
check 'kseries-cli chase --' --interval --cycles --help
check 'kseries-cli listen --' --seconds --timestamps --help
check 'kseries-cli comform --' --help
check 'kseries-cli pages --g' --group
check 'kseries-cli pages default.ini --group ' 2 4 8
check 'kseries-cli pages --max-page ' 0 1 2 3 4
# "--" ends the options; a negative number is an argument.
check 'kseries-cli level -- --m' "${none[@]}"
check 'kseries-cli ip --help read Gat' Gateway_Address
check 'kseries-cli onoff -1 ' "${none[@]}"

# ip: read or write, then the parameter in any case; no value is guessed.
check 'kseries-cli ip ' read write
check 'kseries-cli ip read Gat' Gateway_Address
check 'kseries-cli ip write gat' Gateway_Address
check 'kseries-cli ip read client_' Client_IP_Address Client_Port_Number
check 'kseries-cli ip read ' "${params[@]}"
check 'kseries-cli --udp 127.0.0.2 ip write Mac_Address ' "${none[@]}"
check 'kseries-cli ip write Mac_Address AA:BB' "${none[@]}"
check 'kseries-cli ip read Mac_Address ' "${none[@]}"

check 'kseries-cli onoff ' none
check 'kseries-cli onoff 1,2 ' "${none[@]}"

# Files: the targets, the script (or - for standard input), the page store.
check 'kseries-cli --targets h' hall-a.txt hall-b.txt
check 'kseries-cli --targets=hall-b' hall-b.txt
check 'kseries-cli --script ' - default.ini hall-a.txt hall-b.txt scripts
check 'kseries-cli --script scripts/' scripts/setup-station-4.txt
check 'kseries-cli pages --max-page 2 d' default.ini
check 'kseries-cli pages --max-page 2 default.ini ' "${none[@]}"

if ((failures > 0)); then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "completions as expected"
