#!/usr/bin/env bash
# Runs each program of bench/squirrel/ under our sqrun and under lua5.3 and prints the wall time of
# both and their ratio. Usage: bench/squirrel-vs-lua.sh [path to sqrun]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sqrun="${1:-$root/build/release/tools/sqrun}"
now() { date +%s.%N; }
printf '%-8s %10s %10s %8s\n' program squirrel lua ratio
for nut in "$root"/bench/squirrel/*.nut; do
    name="$(basename "$nut" .nut)"
    t0=$(now); "$sqrun" "$nut" > /dev/null; t1=$(now)
    lua5.3 "${nut%.nut}.lua" > /dev/null; t2=$(now)
    awk -v n="$name" -v a="$t0" -v b="$t1" -v c="$t2" \
        'BEGIN { s = b - a; l = c - b; printf "%-8s %9.3fs %9.3fs %7.2fx\n", n, s, l, s / l }'
done
