#!/usr/bin/env bash
# Load benchmark of the game server (not run by CI).
#
#   bench/gameserver/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# Runs wrk against "/users/id" (a signed-in profile read: token check, several queries,
# a large JSON answer) and "/store" (the cached catalogue), then against a bare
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
"$work/hello" "$hello_port" >/dev/null &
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

echo "wrk: $threads threads, $connections connections, ${seconds}s each, loopback"
run hello "http://127.0.0.1:$hello_port/hello" "$work/empty.lua"
run users-id "http://127.0.0.1:$game_port/users/id" "$work/profile.lua"
run store "http://127.0.0.1:$game_port/store" "$work/empty.lua"
python3 - "$work" <<'PY'
import sys, pathlib
w = pathlib.Path(sys.argv[1])
hello = float((w / "hello.rps").read_text())
for name in ("users-id", "store"):
    print(f"{name:12s} {float((w / (name + '.rps')).read_text()) / hello:6.2f} x the hello server's rate")
PY
