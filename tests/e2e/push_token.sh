#!/bin/sh
# Runs push_token.script with every log line on, then checks that the game server holds the
# device's registration token and that no log line, analytics event or stored preference
# does.  Usage: push_token.sh CAMELRACE DATA_DIR
set -eu
game=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
if ! CAMELRACE_LOG=debug "$game" script "$(dirname "$0")/push_token.script" --speed 0 --data-dir "$dir" \
    >"$dir/log.txt" 2>&1; then
  cat "$dir/log.txt"
  exit 1
fi
token=$(cat "$dir/push-token")
if [ ${#token} -ne 64 ]; then
  echo "no registration token was issued"
  exit 1
fi
stored=$(sqlite3 "$dir/server/game.db" "SELECT reg_token FROM accounts")
if [ "$stored" != "$token" ]; then
  echo "the game server holds \"$stored\", not the device's token"
  exit 1
fi
if grep -rlF "$token" "$dir/log.txt" "$dir/state" "$dir/prefs.json"; then
  echo "the registration token is written in the files above"
  exit 1
fi
echo "push token: passed"
