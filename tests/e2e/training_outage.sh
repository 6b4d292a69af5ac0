#!/bin/sh
# A training run whose report finds the game server gone: a real server process, stopped
# with SIGTERM while the run is under way (training_outage.script), and its database read
# afterwards: the run was not paid for.
#   training_outage.sh CAMELRACE CAMELRACE_SERVER DATA_DIR
set -eu
game=$1
server=$2
dir=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir/server" "$dir/game"
"$server" --listen 127.0.0.1:0 --db "$dir/server/game.db" --mail-dir "$dir/server/mail" >"$dir/server.log" 2>&1 &
server_pid=$!
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "$1"
  shift
  for f in "$@"; do echo "== $f"; cat "$f"; done
  exit 1
}
url=
for _ in $(seq 200); do
  url=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\).*|\1|p' "$dir/server.log" | head -n 1)
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || fail "the game server did not start" "$dir/server.log"
"$game" script "$here/guest_account.script" --speed 0 --server "$url" --data-dir "$dir/game" >"$dir/account.log" 2>&1 ||
  fail "no account" "$dir/account.log"
CAMELRACE_OUTAGE_DIR="$dir" \
  "$game" script "$here/training_outage.script" --speed 0 --server "$url" --data-dir "$dir/game" >"$dir/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 600); do
  [ -f "$dir/running.png" ] && break
  sleep 0.05
done
[ -f "$dir/running.png" ] || fail "the training run did not start" "$dir/game.log"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the game server did not stop cleanly" "$dir/server.log"
server_pid=
touch "$dir/stopped"
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "the game" "$dir/game.log"
coins=$(sqlite3 "$dir/server/game.db" "SELECT coins FROM accounts")
[ "$coins" = 5000 ] || fail "the account holds $coins coins, not 5000" "$dir/game.log"
echo "training through an outage: passed"
