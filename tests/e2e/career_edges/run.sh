#!/usr/bin/env bash
# The career's gates at their edges, played by one guest through the screens of the real game
# against its embedded game server. Between the runs the server's own database is given the
# camel's age and condition and the player's coins each case needs (what the farm, the care
# screens and the races would bring about), and each run starts the game again with the
# stored login, as a player coming back.
#
#   run.sh CAMELRACE
set -euo pipefail
game=$1
here=$(cd "$(dirname "$0")" && pwd)
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
db=$data/server/game.db

# Each case: the database change before the run | the script | the language.
cases=(
  "|first_start.script|en"
  "UPDATE camels SET health = 10|tutorial_medical.script|en"
  "UPDATE camels SET health = 100, age = 6|too_young.script|en"
  "|too_young_ar.script|ar"
  "UPDATE camels SET age = 16|too_old.script|en"
  "|too_old_ar.script|ar"
  "UPDATE camels SET age = 7|enters.script|en"
  "UPDATE camels SET age = 15|enters.script|en"
  "UPDATE camels SET health = 10|medical_ar.script|ar"
  "UPDATE camels SET health = 100; UPDATE accounts SET coins = 149|coins_short.script|en"
  "UPDATE accounts SET coins = 150|enters.script|en"
  "UPDATE accounts SET coins = 499|lobby_coins.script|en"
  "UPDATE accounts SET coins = 500; UPDATE camels SET health = 29|lobby_health.script|en"
  "UPDATE camels SET health = 30, stamina = 30, cleanliness = 30|lobby_enters.script|en"
)

for c in "${cases[@]}"; do
  IFS='|' read -r sql script lang <<<"$c"
  if [[ -n $sql ]]; then
    echo "== $sql"
    sqlite3 "$db" "$sql"
  fi
  echo "== $script ($lang)"
  "$game" script "$here/$script" --speed 0 --lang "$lang" --data-dir "$data"
done
