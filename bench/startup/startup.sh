#!/usr/bin/env bash
# Seconds from process start to the main menu of a player with a stored token, headless,
# with the embedded game server, paced at real time as a player's start is. Printed beside
# its baselines of the same run: a bare start of the same process (first frame, then quit)
# and the splash's length; the goal is the splash plus at most 0.5 s.
#
#   bench/startup/startup.sh [BUILD_DIR] [RUNS]      (a Release build; default build-release)
#
# Each measured start is a new process on the same data folder, so the second and later
# ones find the pictures of the first in the disk cache.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
exe="${1:-$root/build-release}/app/camelrace/camelrace"
runs="${2:-5}"
[[ -x "$exe" ]] || { echo "startup.sh: no camelrace at $exe (build it, or give the build folder)" >&2; exit 2; }
command -v bc >/dev/null || { echo "startup.sh: bc is missing: apt-get install bc" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"

"$exe" script "$here/guest.script" --data-dir "$work/game" >/dev/null 2>&1 ||
    { echo "startup.sh: could not make the guest account" >&2; exit 1; }

# Median wall seconds of `runs` runs of a script (one warm-up first).
median() {
    local script="$1" times=()
    "$exe" script "$here/$script" --data-dir "$work/game" >/dev/null 2>&1
    for ((i = 0; i < runs; ++i)); do
        local t0 t1
        t0=$(date +%s.%N)
        "$exe" script "$here/$script" --data-dir "$work/game" >/dev/null 2>&1 ||
            { echo "startup.sh: $script failed" >&2; exit 1; }
        t1=$(date +%s.%N)
        times+=("$(echo "$t1 - $t0" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

splash=$(python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(next(c['clipLength'] for o in d['objects'] for c in o.get('components',[]) if c.get('\$type')=='VideoPlayer'))" "$root/assets/scenes/Splash.scene.json")
menu=$(median menu.script)
bare=$(median bare.script)
beyond=$(echo "$menu - $splash" | bc -l)
printf 'start to main menu   %6.3f s   (median of %d)\n' "$menu" "$runs"
printf '  splash clip        %6.3f s\n' "$splash"
printf '  bare start         %6.3f s   (same process, quits at its first frame)\n' "$bare"
printf '  beyond the splash  %6.3f s   goal <= 0.500 s: %.2f of the goal\n' "$beyond" "$(echo "$beyond / 0.5" | bc -l)"
