#!/usr/bin/env bash
# Instructions per native call from Lua, JavaScript and Squirrel (facade fast, facade boxed, raw
# engine native), counted by callgrind inside each benchmark's loop runner and divided by the
# number of times the loop reached the native itself. Each benchmark runs twice, for a short and a
# longer minimum time, and the difference of the two is used, so that set-up and the JavaScript
# engine's warm-up (its optimising compiler runs on another thread, so the short JavaScript run is
# long enough for it to finish) cancel out. Unlike the times, the counts do not move when other work shares
# the machine.
# Usage: bench/native-call-instructions.sh [folder of the Release benchmarks] [label pattern]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
benches="${1:-$root/build-release/bench}"
only="${2:-}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The calls recorded in a callgrind file to functions whose name holds the given text.
count_calls() {
    python3 -c '
import re, sys
names, calls, target = {}, 0, None
for line in open(sys.argv[1]):
    m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line.strip())
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2)
        target = names.get(m.group(1), "") if line.startswith("cfn=") else None
    elif line.startswith("calls=") and target is not None:
        if sys.argv[2] in target:
            calls += int(line[6:].split()[0])
        target = None
print(calls)' "$1" "$2"
}

# run <executable> <benchmark> <native reached> <minimum time>: prints the instructions counted
# and the calls of the native.
run() {
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --collect-atstart=no '--toggle-collect=*RunLoop*' \
        --smc-check=all-non-file "$benches/$1" --benchmark_filter="^$2\$" --benchmark_min_time="$4" \
        > /dev/null 2> "$out/log"
    echo "$(awk '/Collected :/ { print $4 }' "$out/log") $(count_calls "$out/cg" "$3")"
}

# count <label> <executable> <native reached> <benchmark> <shorter and longer minimum time>
count() {
    [[ "$1" =~ $only ]] || return 0
    local short long
    short=$(run "$2" "$4" "$3" "$5")
    long=$(run "$2" "$4" "$3" "$6")
    awk -v l="$1" -v s="$short" -v g="$long" 'BEGIN {
        split(s, a, " "); split(g, b, " ")
        if (b[2] <= a[2]) { printf "%-18s no more calls in the longer run\n", l; exit }
        printf "%-18s %8.1f instructions/call\n", l, (b[1] - a[1]) / (b[2] - a[2]) }'
}

count "Lua fast" ScriptingBench ::NativeIncrement LuaNativeCallThroughFacade 0.01 2
count "Lua boxed" ScriptingBench ::NativeIncrement LuaNativeCallThroughFacadeBoxed 0.01 2
count "Lua raw" ScriptingBench ::RawIncrement LuaRawCFunctionCall 0.01 2
count "JavaScript fast" JavaScriptBench ::Nothing BM_NativeCallThroughFacade 0.01 4
count "JavaScript boxed" JavaScriptBench ::Nothing BM_NativeCallThroughFacadeBoxed 0.01 4
count "JavaScript raw" JavaScriptBench ::RawNothing BM_RawEngineNativeCall 0.01 4
count "Squirrel fast" SquirrelCallBench ::NativeIncrement SquirrelNativeCallThroughFacade 0.01 2
count "Squirrel boxed" SquirrelCallBench ::NativeIncrement SquirrelNativeCallThroughFacadeBoxed 0.01 2
count "Squirrel raw" SquirrelCallBench ::RawIncrement SquirrelRawNativeCall 0.01 2
