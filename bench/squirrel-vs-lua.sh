#!/usr/bin/env bash
# Runs each program of bench/squirrel/ under our sqrun and under lua5.3 and prints the CPU time
# (user + system) of both and their ratio. Usage: bench/squirrel-vs-lua.sh [path to sqrun]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sqrun="${1:-$root/build/release/tools/sqrun}"
cpu() { TIMEFORMAT='%U %S'; { time "$@" > /dev/null; } 2>&1 | awk '{ print $1 + $2 }'; }
printf '%-8s %10s %10s %8s\n' program squirrel lua ratio
for nut in "$root"/bench/squirrel/*.nut; do
    name="$(basename "$nut" .nut)"
    s=$(cpu "$sqrun" "$nut")
    l=$(cpu lua5.3 "${nut%.nut}.lua")
    awk -v n="$name" -v s="$s" -v l="$l" 'BEGIN { printf "%-8s %9.3fs %9.3fs %7.2fx\n", n, s, l, s / l }'
done
