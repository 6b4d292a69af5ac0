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
. "$here/server_rig.sh"
start_server
new_account "$dir/game"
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
