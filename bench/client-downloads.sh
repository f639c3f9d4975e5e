#!/usr/bin/env bash
# Client file downloads over loopback with curl: one 64 MiB file (MiB/s) and 50 parallel downloads
# of 1 MiB files (total MiB/s), from the server's HTTP server and then from `python3 -m
# http.server` serving the very same web folder, with the ratio of the two (above 1: the server is
# faster). The files are a
# resource's client files, published by the server itself under their download names.
# Usage: bench/client-downloads.sh [path to brindle-server]   (default: build/release/Server/brindle-server)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/release/Server/brindle-server}"
folder="$(mktemp -d)"
server_pid=""
python_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -INT "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    [ -n "$python_pid" ] && kill "$python_pid" 2>/dev/null && wait "$python_pid" 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT
free_port() {
    python3 -c "import socket; s=socket.socket(socket.AF_INET, socket.$1); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"
}

cp "$binary" "$folder/brindle-server"
mkdir -p "$folder/resources/bench/small"
head -c $((64 << 20)) /dev/urandom > "$folder/resources/bench/big.bin"
meta='<meta><file src="big.bin" type="client"/>'
for i in $(seq 1 50); do
    head -c $((1 << 20)) /dev/urandom > "$folder/resources/bench/small/$i.bin"
    meta="$meta<file src=\"small/$i.bin\" type=\"client\"/>"
done
echo "$meta</meta>" > "$folder/resources/bench/meta.xml"
http_port=$(free_port SOCK_STREAM)
printf '<server><bindip>127.0.0.1</bindip><port>%s</port><httpport>%s</httpport></server>\n' \
    "$(free_port SOCK_DGRAM)" "$http_port" > "$folder/server.xml"
(cd "$folder" && exec ./brindle-server -noinput < /dev/null > console.txt 2>&1) &
server_pid=$!
for _ in $(seq 1 100); do
    grep -q "Resources loaded" "$folder/console.txt" 2>/dev/null && break
    sleep 0.1
done
published="$folder/htdocs/resources/bench"
[ -d "$published" ] || { echo "the server published no files:"; cat "$folder/console.txt"; exit 1; }
big=$(python3 -c "import hashlib; print(hashlib.sha256(b'big.bin').hexdigest().upper())")
small=$(for i in $(seq 1 50); do python3 -c "import hashlib; print(hashlib.sha256(b'small/$i.bin').hexdigest().upper())"; done)

# Prints the seconds one 64 MiB download takes (best of three), after checking the bytes.
measure_big() {
    local best=""
    for _ in 1 2 3; do
        local t
        t=$(curl -s -o "$folder/out.bin" -w '%{time_total}' "http://127.0.0.1:$1/resources/bench/$big")
        cmp -s "$folder/out.bin" "$folder/resources/bench/big.bin" || { echo "download differs" >&2; exit 1; }
        best=$(python3 -c "print(min(float('$t'), float('${best:-1e9}')))")
    done
    echo "$best"
}
# Prints the seconds 50 parallel 1 MiB downloads take together (best of three).
measure_small() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        echo "$small" | xargs -P 50 -I{} curl -s -o /dev/null -f "http://127.0.0.1:$1/resources/bench/{}"
        end=$(date +%s.%N)
        best=$(python3 -c "print(min($end - $start, float('${best:-1e9}')))")
    done
    echo "$best"
}

server_big=$(measure_big "$http_port")
server_small=$(measure_small "$http_port")
python_port=$(free_port SOCK_STREAM)
python3 -m http.server "$python_port" --bind 127.0.0.1 --directory "$folder/htdocs" > /dev/null 2>&1 &
python_pid=$!
sleep 1
python_big=$(measure_big "$python_port")
python_small=$(measure_small "$python_port")

python3 - "$server_big" "$server_small" "$python_big" "$python_small" <<'REPORT'
import sys
sb, ss, pb, ps = map(float, sys.argv[1:])
print("64 MiB file:           brindle %7.1f MiB/s   python http.server %7.1f MiB/s   brindle/python %.2f" % (64 / sb, 64 / pb, pb / sb))
print("50 x 1 MiB parallel:   brindle %7.1f MiB/s   python http.server %7.1f MiB/s   brindle/python %.2f" % (50 / ss, 50 / ps, ps / ss))
REPORT
