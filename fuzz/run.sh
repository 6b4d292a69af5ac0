#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 (address and undefined-behaviour sanitizers on)
# and runs each for a bounded time. A crash or sanitizer report stops with a non-zero exit
# and leaves the input that caused it in the build folder.
#
#   fuzz/run.sh            # 60 seconds per target
#   fuzz/run.sh 300        # 5 minutes per target
#   BUILD_DIR=/tmp/f fuzz/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-net-fuzz}
seconds=${1:-60}

# The fuzzers need clang-16 and its sanitizer runtimes; the game's own build does not.
if ! command -v clang++-16 >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-16-dev 2>/dev/null | grep -q "ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev
fi

CC=clang-16 CXX=clang++-16 cmake -S "$root/fuzz" -B "$build" -G Ninja -DCAMELRACE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target fuzz_parse_response fuzz_image_decoder fuzz_wav_file fuzz_sprite_settings \
  fuzz_skin_tables fuzz_scene_file fuzz_room_packet fuzz_gameserver_body fuzz_gameserver_photo fuzz_room_message

rm -f "$build"/crash-* "$build"/leak-* "$build"/timeout-*
status=0
for pair in parse_response:parse image_decoder:image wav_file:wav sprite_settings:sprite skin_tables:skins \
    scene_file:scene room_packet:rooms gameserver_body:gsbody gameserver_photo:gsphoto room_message:roommsg; do
  target=${pair%%:*}
  seeds=$root/fuzz/corpus/${pair##*:}
  # New inputs go to a scratch corpus; the seeds in the repository are only read.
  work=$build/corpus-$target
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  (cd "$build" && ./fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work" "$seeds") 2>&1 | grep -E '^#[0-9]+[[:space:]]*DONE|^stat::number_of_executed_units|^stat::peak_rss|ERROR|SUMMARY|Test unit written' || true
  if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
    echo "fuzz_$target found a failing input: $(ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* 2>/dev/null | head -1)"
    status=1
  fi
done
exit $status
