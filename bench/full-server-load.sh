#!/usr/bin/env bash
# The full-server figures, all measured in one run against the same light crowd (brindle-loadgen):
# per client count, the bare cut relay (sync-relay), then brindle-server single-threaded and
# multithreaded with distance bands off and every player in one spot. Each line gives records
# delivered (of N x (N-1) per 30 ms), record age p50/p99, the target's CPU per delivered record
# and its RSS; the server lines add their ratio to the relay's delivery and CPU per record.
# Usage: bench/full-server-load.sh BUILD_DIR [seconds 10] [client counts "32 64 127"] [processes 2]
# Extra runs, by environment: STALL=1 (10 of 127 stalled for 60 s), SPREAD=1 (3 km x 3 km, bands
# on against off), SOAK=SECONDS (127 clients for that long, RSS start/end/max).
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
seconds="${2:-10}"
counts="${3:-32 64 127}"
processes="${4:-2}"
folder="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$folder"' EXIT
cp "$build/Server/brindle-server" "$folder/"
mkdir -p "$folder/resources/crowd"
printf '<meta><script src="server.lua" type="server" language="lua" /></meta>\n' > "$folder/resources/crowd/meta.xml"
printf 'addEventHandler("OnPlayerJoined", function(event, client) spawnPlayer(client, {0, 0, 0}) end)\n' \
    > "$folder/resources/crowd/server.lua"
loadgen="$build/tools/brindle-loadgen"
relay="$build/bench/sync-relay"
free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Prints a value from a loadgen line: received share, cpu per record.
field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p"; }
share() { sed -n 's/.* = \([0-9.]*\)% of.*/\1/p'; }

start_server() { # mode bands -> pid in $server_pid, port in $port
    port=$(free_port)
    printf '<server><bindip>127.0.0.1</bindip><port>%s</port><httpserver>false</httpserver><maxplayers>127</maxplayers><syncdistancebands>%s</syncdistancebands><resources><resource src="crowd" /></resources></server>\n' \
        "$port" "$2" > "$folder/server.xml"
    (cd "$folder" && exec ./brindle-server -noinput "$1" < /dev/null > console.txt 2>&1) &
    server_pid=$!
    for _ in $(seq 100); do grep -q "listening on port" "$folder/console.txt" 2>/dev/null && break; sleep 0.1; done
}
stop_server() { kill -INT "$server_pid"; wait "$server_pid" || true; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $seconds s per line, $processes generator processes"
for n in $counts; do
    port=$(free_port)
    "$relay" -port "$port" & relay_pid=$!
    sleep 0.3
    line=$("$loadgen" -relay -port "$port" -clients "$n" -processes "$processes" -seconds "$seconds" -pid "$relay_pid")
    kill -INT "$relay_pid"; wait "$relay_pid" || true
    echo "relay  $n: $line"
    relay_share=$(echo "$line" | share)
    relay_cpu=$(echo "$line" | field "=")
    for mode in -disablemultithreaded -multithreaded; do
        start_server "$mode" false
        line=$("$loadgen" -port "$port" -game 1 -clients "$n" -processes "$processes" -seconds "$seconds" -pid "$server_pid")
        stop_server
        s=$(echo "$line" | share); c=$(echo "$line" | field "=")
        echo "server $n $mode: $line"
        awk -v s="$s" -v rs="$relay_share" -v c="$c" -v rc="$relay_cpu" \
            'BEGIN { printf "  ratio to the relay: delivered %.2f, CPU per record %.2f\n", s / rs, c / rc }'
    done
done
if [ -n "${STALL:-}" ]; then
    start_server -disablemultithreaded false
    echo "stall 10 of 127 for 60 s: $("$loadgen" -port "$port" -game 1 -clients 127 -processes "$processes" -seconds 60 -stall 10 -pid "$server_pid")"
    echo "  server log: $(grep -c "left the server\|QUIT\|timed out" "$folder/console.txt" || true) departure lines"
    stop_server
fi
if [ -n "${SPREAD:-}" ]; then
    for bands in false true; do
        start_server -disablemultithreaded "$bands"
        echo "spread 3 km, bands $bands: $("$loadgen" -port "$port" -game 1 -clients 127 -processes "$processes" -seconds "$seconds" -spread 3000 -pid "$server_pid")"
        stop_server
    done
fi
if [ -n "${SOAK:-}" ]; then
    start_server -disablemultithreaded false
    echo "soak $SOAK s: $("$loadgen" -port "$port" -game 1 -clients 127 -processes "$processes" -seconds "$SOAK" -pid "$server_pid")"
    stop_server
fi
