#!/usr/bin/env bash
# Load benchmark of the game server (not run by CI).
#
#   bench/gameserver/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# Runs wrk against "/users/id" (a signed-in profile read: token check, four queries,
# a large JSON answer), "/store" (the cached catalogue) and "/modification/logo" (a write
# transaction), then the same again with 200 slow clients open (each sends a request head
# a byte at a time, from twenty other loopback addresses), against a bare
# Boost.Beast "hello" server of the same shape, on loopback in the same run. Read the
# figures as ratios to the hello server: absolute numbers depend on the machine.
# Needs wrk (apt-get install wrk), curl, python3 and a built camelrace-server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-server}
seconds=${2:-10}
connections=${3:-64}
threads=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# The bare server gets as many I/O threads as the game server has (twice the cores, at least 8).
hello_threads=$(( 2 * $(nproc) < 8 ? 8 : 2 * $(nproc) ))
server_bin="$build/app/camelrace-server/camelrace-server"
[ -x "$server_bin" ] || { echo "build camelrace-server first (cmake --build $build --target camelrace-server)" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install wrk" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() { for _ in $(seq 1 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done; echo "no answer from $1" >&2; exit 1; }

echo "building the hello server..."
g++ -O2 -std=c++20 "$here/hello_server.cpp" -o "$work/hello" -pthread

game_port=$(free_port)
"$server_bin" --listen "127.0.0.1:$game_port" --db "$work/game.db" --mail-dir "$work/mail" --log-level warn &
pids+=($!)
wait_for "http://127.0.0.1:$game_port/health"
hello_port=$(free_port)
"$work/hello" "$hello_port" "$hello_threads" >/dev/null &
pids+=($!)
sleep 0.3

answer=$(curl -s -X POST "http://127.0.0.1:$game_port/signup" -H 'Content-Type: application/json' \
  -d '{"flag":"Manual","user_name":"bench","name":"Bench","email":"bench@example.com","password":"bench-password","profile_photo":""}')
token=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["token"])' "$answer")
id=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["id"])' "$answer")

post_script() {  # body [token]
  cat <<LUA
wrk.method = "POST"
wrk.body = '$1'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["token"] = "${2:-}"
LUA
}
post_script "{\"id\":\"$id\"}" "$token" > "$work/profile.lua"
post_script '{}' > "$work/empty.lua"
post_script "{\"id\":\"$id\",\"shape\":2,\"color\":3}" "$token" > "$work/logo.lua"

# 200 clients that keep a request head unfinished, a byte every 200 ms, reconnecting when
# the server's head deadline closes them.
cat > "$work/slow.py" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
head = b"POST /store HTTP/1.1\r\nHost: x\r\n"
def connect(i):
    s = socket.socket()
    s.bind(("127.0.0.%d" % (2 + i % 20), 0))
    s.connect(("127.0.0.1", port))
    return s
conns = [connect(i) for i in range(200)]
pos = [0] * 200
while True:
    for i in range(200):
        try:
            conns[i].send(head[pos[i] % len(head):pos[i] % len(head) + 1])
            pos[i] += 1
        except OSError:
            conns[i].close()
            conns[i] = connect(i)
            pos[i] = 0
    time.sleep(0.2)
PY

run() {  # name url script
  local out
  out=$(wrk -t "$threads" -c "$connections" -d "${seconds}s" --latency -s "$3" "$2")
  local rps p50 p90 p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1=="50%" {print $2}' <<<"$out")
  p90=$(awk '$1=="90%" {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  if grep -q "Non-2xx" <<<"$out"; then echo "warning: $1 had non-2xx answers" >&2; fi
  printf '%-12s %12s req/s   p50 %8s   p90 %8s   p99 %8s\n' "$1" "$rps" "$p50" "$p90" "$p99"
  echo "$rps" > "$work/$1.rps"
}

round() {  # suffix
  run "hello$1" "http://127.0.0.1:$hello_port/hello" "$work/empty.lua"
  run "users-id$1" "http://127.0.0.1:$game_port/users/id" "$work/profile.lua"
  run "store$1" "http://127.0.0.1:$game_port/store" "$work/empty.lua"
  run "logo$1" "http://127.0.0.1:$game_port/modification/logo" "$work/logo.lua"
}
echo "wrk: $threads threads, $connections connections, ${seconds}s each, loopback"
round ""
python3 "$work/slow.py" "$game_port" &
slow_game=$!
python3 "$work/slow.py" "$hello_port" &
slow_hello=$!
pids+=($slow_game $slow_hello)
sleep 1
echo "with 200 slow clients open on each server:"
round "-slow"
kill "$slow_game" "$slow_hello" 2>/dev/null || true
python3 - "$work" <<'PY'
import sys, pathlib
w = pathlib.Path(sys.argv[1])
for suffix, label in (("", ""), ("-slow", " (200 slow clients)")):
    hello = float((w / f"hello{suffix}.rps").read_text())
    for name in ("users-id", "store", "logo"):
        rate = float((w / f"{name}{suffix}.rps").read_text())
        print(f"{name:9s} {rate / hello:6.2f} x the hello server's rate{label}")
PY
