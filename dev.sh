#!/usr/bin/env bash
# The two front doors of the project:
#   ./dev.sh run  [game flags]   install what is missing, build, start the game
#   ./dev.sh test                install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"
cmd=${1:-run}
shift || true
build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

case "$cmd" in
  run)  exec "$build/app/camelrace/camelrace" "$@" ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" ;;
  *)    echo "usage: ./dev.sh run|test" >&2; exit 2 ;;
esac
