#!/usr/bin/env bash
# Load benchmark of the game server (not run by CI).
#
#   bench/gameserver/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS] [ROUNDS]
#
# Runs wrk against "/users/id" (a signed-in profile read: token check, four queries,
# a large JSON answer), "/store" (the cached catalogue) and "/modification/logo" (a write
# transaction that really changes the row: the shape alternates), each beside a bare
# Boost.Beast server of the same shape on loopback, then all of it again with 200 slow
# clients open on each server (each sends a request head a byte at a time, from twenty other
# loopback addresses). Read the figures as ratios to the bare server: absolute numbers
# depend on the machine.
#
# Like with like: the bare server reads the same request (the same headers and body) and
# answers a body as long as the game server's answer to it, on as many I/O threads; the two
# servers run one at a time on the same cores, and wrk on other cores (taskset), so the load
# generator never takes a server's core and the servers never take wrk's. Each round runs
# every pair once, the order of each pair alternating from round to round, and the figures
# printed are the medians of the rounds (the ratio is the median of the rounds' ratios).
# Beside the rates: each server's CPU time per request (all its threads), which other load
# on the machine disturbs far less than the rates.
#
# Settings (environment):
#   LOAD_CPUS       cores of wrk (default: the first quarter of the cores, at least 2)
#   SERVER_CPUS     cores of both servers (default: the other cores)
#   SERVER_THREADS  I/O threads of both servers (default: the game server's own default on
#                   SERVER_CPUS, twice their number and at least 8)
#   NO_PIN=1        run everything unpinned (the old way, to compare)
#   KEEP=1          keep the work folder (the database, the wrk scripts, each run's figures)
# Needs wrk (apt-get install wrk), curl, python3, taskset and a built camelrace-server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-server}
seconds=${2:-10}
connections=${3:-64}
rounds=${4:-3}
server_bin="$build/app/camelrace-server/camelrace-server"
[ -x "$server_bin" ] || { echo "build camelrace-server first (cmake --build $build --target camelrace-server)" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install wrk" >&2; exit 2; }

cores=$(nproc)
if [ "${NO_PIN:-0}" = 1 ]; then
  load_pin=() server_pin=()
  wrk_threads=$(( cores < 8 ? cores : 8 ))
  server_cores=$cores
else
  command -v taskset >/dev/null || { echo "taskset is missing (util-linux), or set NO_PIN=1" >&2; exit 2; }
  [ "$cores" -ge 4 ] || { echo "pinning needs 4 cores or more; set NO_PIN=1" >&2; exit 2; }
  load_n=$(( cores / 4 < 2 ? 2 : cores / 4 ))
  LOAD_CPUS=${LOAD_CPUS:-0-$(( load_n - 1 ))}
  SERVER_CPUS=${SERVER_CPUS:-$load_n-$(( cores - 1 ))}
  count_cpus() { python3 -c 'import sys
n = 0
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    n += int(b or a) - int(a) + 1
print(n)' "$1"; }
  wrk_threads=$(count_cpus "$LOAD_CPUS")
  server_cores=$(count_cpus "$SERVER_CPUS")
  load_pin=(taskset -c "$LOAD_CPUS") server_pin=(taskset -c "$SERVER_CPUS")
fi
# The game server's default on the cores it may run on.
threads=${SERVER_THREADS:-$(( 2 * server_cores < 8 ? 8 : 2 * server_cores ))}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() { for _ in $(seq 1 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done; echo "no answer from $1" >&2; exit 1; }

echo "building the bare server..."
g++ -O2 -std=c++20 "$here/hello_server.cpp" -o "$work/hello" -pthread

game_port=$(free_port)
"${server_pin[@]}" "$server_bin" --listen "127.0.0.1:$game_port" --db "$work/game.db" --mail-dir "$work/mail" \
  --log-level warn --threads "$threads" &
game_pid=$!
pids+=($game_pid)
wait_for "http://127.0.0.1:$game_port/health"
hello_port=$(free_port)
"${server_pin[@]}" "$work/hello" "$hello_port" "$threads" >/dev/null &
hello_pid=$!
pids+=($hello_pid)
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
post_script "{\"id\":\"$id\"}" "$token" > "$work/users-id.lua"
post_script '{}' > "$work/store.lua"
# Every request changes the row (an unchanged row is no write at all for SQLite).
cat > "$work/logo.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["token"] = "$token"
local n = 0
request = function()
  n = n + 1
  return wrk.format(nil, nil, nil, '{"id":"$id","shape":' .. (n % 2 + 1) .. ',"color":3}')
end
LUA
declare -A path=([users-id]=/users/id [store]=/store [logo]=/modification/logo)
declare -A size
for name in users-id store logo; do
  body=$(sed -n "s/^wrk.body = '\(.*\)'$/\1/p" "$work/$name.lua")
  [ -n "$body" ] || body="{\"id\":\"$id\",\"shape\":2,\"color\":3}"
  size[$name]=$(curl -s -X POST "http://127.0.0.1:$game_port${path[$name]}" -H 'Content-Type: application/json' \
    -H "token: $token" -d "$body" | wc -c)
done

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

# CPU seconds a process has used (user and system, all threads).
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

run() {  # label url script server_pid -> appends "label rps p50_ms p99_ms cpu_us_per_request" to results
  local out before after
  before=$(cpu_of "$4")
  out=$("${load_pin[@]}" wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" --latency -s "$3" "$2")
  after=$(cpu_of "$4")
  if grep -q "Non-2xx" <<<"$out"; then echo "warning: $1 had non-2xx answers" >&2; fi
  awk -v label="$1" -v cpu="$(python3 -c "print($after - $before)")" '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /Requests\/sec/ { rps = $2 } /^ *[0-9]+ requests in/ { n = $1 } $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
    END { printf "%s %s %.3f %.3f %.1f\n", label, rps, p50, p99, (n > 0 ? cpu * 1e6 / n : 0) }' <<<"$out" |
    tee -a "$work/results"
}

pair() {  # round suffix name
  local bare=("bare-$3$2" "http://127.0.0.1:$hello_port/hello?size=${size[$3]}")
  local game=("$3$2" "http://127.0.0.1:$game_port${path[$3]}")
  if (( $1 % 2 )); then
    run "${game[@]}" "$work/$3.lua" "$game_pid" >/dev/null; run "${bare[@]}" "$work/$3.lua" "$hello_pid" >/dev/null
  else
    run "${bare[@]}" "$work/$3.lua" "$hello_pid" >/dev/null; run "${game[@]}" "$work/$3.lua" "$game_pid" >/dev/null
  fi
}

rounds_of() {  # suffix
  for r in $(seq 1 "$rounds"); do
    for name in users-id store logo; do pair "$r" "$1" "$name"; done
    # The earlier yardstick, a 32-byte answer to an empty request, for comparison.
    [ -n "$1" ] || run hello "http://127.0.0.1:$hello_port/hello" "$work/store.lua" "$hello_pid" >/dev/null
    echo "  round $r$1 done (load $(cut -d' ' -f1 /proc/loadavg))"
  done
}

echo "wrk: $wrk_threads threads on ${LOAD_CPUS:-any core}, $connections connections, ${seconds}s each, loopback;" \
  "both servers: $threads I/O threads on ${SERVER_CPUS:-any core}; $rounds rounds; load $(cut -d' ' -f1 /proc/loadavg)"
echo "answers: users-id ${size[users-id]} bytes, store ${size[store]}, logo ${size[logo]}"
rounds_of ""
python3 "$work/slow.py" "$game_port" &
slow_game=$!
python3 "$work/slow.py" "$hello_port" &
slow_hello=$!
pids+=($slow_game $slow_hello)
sleep 1
rounds_of "-slow"
kill "$slow_game" "$slow_hello" 2>/dev/null || true
python3 - "$work/results" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    label, *values = line.split()
    rows.setdefault(label, []).append(tuple(map(float, values)))
med = lambda xs: statistics.median(xs)
print(f"{'':22s} {'req/s':>10s} {'p50 ms':>8s} {'p99 ms':>8s} {'CPU us/req':>10s}   medians of {len(rows['users-id'])} rounds")
for suffix, label in (("", ""), ("-slow", ", 200 slow clients open")):
    for name in ("users-id", "store", "logo"):
        for who in (f"bare-{name}{suffix}", f"{name}{suffix}"):
            r = rows[who]
            print(f"{who:22s} {med([x[0] for x in r]):10.0f} {med([x[1] for x in r]):8.2f} {med([x[2] for x in r]):8.2f}"
                  f" {med([x[3] for x in r]):10.1f}   p99 {min(x[2] for x in r):.2f}-{max(x[2] for x in r):.2f}")
    for name in ("users-id", "store", "logo"):
        ratios = [g[0] / b[0] for g, b in zip(rows[name + suffix], rows[f"bare-{name}{suffix}"])]
        cpu = [b[3] / g[3] for g, b in zip(rows[name + suffix], rows[f"bare-{name}{suffix}"])]
        print(f"{name:9s} {med(ratios):5.2f} x the bare server's rate{label}"
              f" (rounds {min(ratios):.2f}-{max(ratios):.2f}); {med(cpu):.2f} x its CPU efficiency"
              f" (its CPU per request over ours)")
    if not suffix:
        hello = med([x[0] for x in rows["hello"]])
        print(f"(beside the bare server's 32-byte answer, {hello:.0f} req/s: " +
              ", ".join(f"{n} {med([x[0] for x in rows[n]]) / hello:.2f}x" for n in ("users-id", "store", "logo")) + ")")
PY
