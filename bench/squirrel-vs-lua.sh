#!/usr/bin/env bash
# Runs each program of bench/squirrel/ under our sqrun and under lua5.3 and prints the CPU time
# (user + system) of both and their ratio. Given a reference Squirrel interpreter as well, it runs
# the programs under it too and prints our time over its time (below 1.00 means we are faster).
# Usage: bench/squirrel-vs-lua.sh [path to sqrun] [path to a reference sq]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sqrun="${1:-$root/build/release/tools/sqrun}"
reference="${2:-}"
cpu() { TIMEFORMAT='%U %S'; { time "$@" > /dev/null || true; } 2>&1 | awk 'NF { v = $1 + $2 } END { print v }'; }
if [ -n "$reference" ]; then
    printf '%-8s %10s %10s %8s %10s %8s\n' program squirrel lua ratio reference vs-ref
else
    printf '%-8s %10s %10s %8s\n' program squirrel lua ratio
fi
for nut in "$root"/bench/squirrel/*.nut; do
    name="$(basename "$nut" .nut)"
    s=$(cpu "$sqrun" "$nut")
    l=$(cpu lua5.3 "${nut%.nut}.lua")
    if [ -n "$reference" ]; then
        r=$(cd "$(dirname "$nut")" && cpu "$reference" "$(basename "$nut")")
        awk -v n="$name" -v s="$s" -v l="$l" -v r="$r" \
            'BEGIN { printf "%-8s %9.3fs %9.3fs %7.2fx %9.3fs %7.2fx\n", n, s, l, s / l, r, s / r }'
    else
        awk -v n="$name" -v s="$s" -v l="$l" 'BEGIN { printf "%-8s %9.3fs %9.3fs %7.2fx\n", n, s, l, s / l }'
    fi
done
