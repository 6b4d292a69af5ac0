#!/bin/sh
# A second claim of the same day, refused: one player on two devices against one game server.
# Device A reads its calendar at the start, device B then claims day 1, and A, still showing
# day 1 open, claims it again (daily_reward_stale.script).
#   daily_reward_two_devices.sh CAMELRACE CAMELRACE_SERVER DATA_DIR
set -eu
game=$1
server=$2
dir=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir/server" "$dir/a" "$dir/b"
. "$here/server_rig.sh"
start_server
new_account "$dir/a"
# Device B holds the same login (the sealed token and its key).
cp "$dir/a/prefs.json" "$dir/a/prefs.json.key" "$dir/b/"
CAMELRACE_LOG=debug CAMELRACE_CLAIMED="$dir/claimed" \
  "$game" script "$here/daily_reward_stale.script" --speed 0 --server "$url" --data-dir "$dir/a" >"$dir/a.log" 2>&1 &
game_pid=$!
# B claims once A has read the player's profile, calendar included.
for _ in $(seq 600); do
  grep -q "/users/id, Data:" "$dir/a.log" && break
  sleep 0.05
done
grep -q "/users/id, Data:" "$dir/a.log" || fail "device A did not read the profile" "$dir/a.log"
"$game" script "$here/daily_reward_claim.script" --speed 0 --server "$url" --data-dir "$dir/b" >"$dir/b.log" 2>&1 ||
  fail "device B could not claim" "$dir/b.log"
touch "$dir/claimed"
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || fail "device A" "$dir/a.log"
echo "daily reward on two devices: passed"
