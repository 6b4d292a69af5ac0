#!/usr/bin/env bash
# The front doors of the project:
#   ./dev.sh run  [game flags]   install what is missing, build, start the game
#   ./dev.sh test [ctest flags]  install what is missing, build, run every test
#   ./dev.sh format              apply .clang-format to every C++ file and the scene formatter to assets/
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./dev.sh run  [game flags]    install what is missing, build, start the game
       ./dev.sh test [ctest flags]   install what is missing, build, run every test
       ./dev.sh format               format the C++ sources (clang-format) and the scene and
                                     prefab files (camelrace-sceneformat)
USAGE
}

cmd=${1:-run}
shift || true
build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)

case "$cmd" in
  run|test) ;;
  format)
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i
    # The scene formatter is one of our own programs: build it (quietly) first.
    if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" --target camelrace-sceneformat >/dev/null
    git ls-files -z -- 'assets/*.scene.json' 'assets/*.prefab.json' ':!:assets/tests/*' |
      xargs -0 "$build/tools/sceneformat/camelrace-sceneformat"
    exit 0 ;;
  -h|--help|help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

case "$cmd" in
  run)  exec "$build/app/camelrace/camelrace" "$@" ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" ;;
esac
