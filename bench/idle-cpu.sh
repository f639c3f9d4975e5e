#!/usr/bin/env bash
# Measures the CPU time an idle server (no client connected) uses over 10 seconds, from the
# utime and stime fields of /proc/<pid>/stat. The main loop sleeps 50 ms per pass while idle, so
# it should stay well below 1% of one core. Then stops the server with SIGINT and checks exit 0.
# Usage: bench/idle-cpu.sh [path to brindle-server]   (default: build/release/Server/brindle-server)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/release/Server/brindle-server}"
seconds=10
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp "$binary" "$folder/brindle-server"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '<server><bindip>127.0.0.1</bindip><port>%s</port><httpserver>false</httpserver></server>\n' "$port" \
    > "$folder/server.xml"
cd "$folder"
./brindle-server -noinput < /dev/null > console.txt 2>&1 &
pid=$!
sleep 2 # past start-up
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
used=$((after - before))
awk -v used="$used" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle CPU: %d ticks (%.3f s) in %d s = %.2f%% of one core\n", used, used / hz, s, 100 * used / hz / s }'
kill -INT "$pid"
status=0
wait "$pid" || status=$?
echo "exit status after SIGINT: $status"
grep -q "Server shutting down..." console.txt && echo "console: Server shutting down..."
