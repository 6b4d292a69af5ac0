# Sourced by the end-to-end scripts that run a real game server process beside the game,
# once `game`, `server`, `dir` and `here` are set and "$dir/server" exists:
#   start_server            starts the server on a free loopback port; sets server_pid and url
#   new_account DATA_DIR    a guest account on that server, its login stored in DATA_DIR
#   fail MESSAGE [LOG...]   says why, prints the logs, exits 1
# On exit the server and the game in `game_pid`, when set, are stopped.
server_pid=
game_pid=
cleanup() {
  for p in $game_pid $server_pid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "$1"
  shift
  for f in "$@"; do echo "== $f"; cat "$f"; done
  exit 1
}
start_server() {
  "$server" --listen 127.0.0.1:0 --db "$dir/server/game.db" --mail-dir "$dir/server/mail" >"$dir/server.log" 2>&1 &
  server_pid=$!
  url=
  for _ in $(seq 200); do
    url=$(sed -n 's|.*listening on \(http://127\.0\.0\.1:[0-9]*\).*|\1|p' "$dir/server.log" | head -n 1)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || fail "the game server did not start" "$dir/server.log"
}
new_account() {
  "$game" script "$here/guest_account.script" --speed 0 --server "$url" --data-dir "$1" >"$dir/account.log" 2>&1 ||
    fail "no account" "$dir/account.log"
}
