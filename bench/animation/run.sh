#!/bin/sh
# Measures the render tool's animations: for a few paces, the GIF's size, and the time to write it
# (the fastest and the median of RUNS whole runs). Prints figures; asserts nothing. Builds the tool
# in BUILD_DIR first.
#
#   sh bench/animation/run.sh [BUILD_DIR] [RUNS]
set -eu
cd "$(dirname "$0")/../.."
build="${1:-build-test}"
runs="${2:-5}"
sh scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quibel-tanvor-render >/dev/null
tool="$build/tools/render/quibel-tanvor-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-34s %10s %10s %10s\n' "speed, frames/s, seconds" "bytes" "best ms" "median ms"
for pace in "1751 25 10" "1751 25 3" "584 20 3" "100000 25 10" "60 10 30"; do
  set -- $pace
  times=""
  run=0
  while [ "$run" -lt "$runs" ]; do
    start=$(date +%s%N)
    "$tool" --clock 12:00:00.50 --speed "$1" --fps "$2" --seconds "$3" --out "$work/run.gif"
    end=$(date +%s%N)
    times="$times $(((end - start) / 1000000))"
    run=$((run + 1))
  done
  sorted=$(echo $times | tr ' ' '\n' | sort -n)
  best=$(echo "$sorted" | head -1)
  median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
  printf '%-34s %10s %10s %10s\n' "$1 figures/s, $2, $3 s" "$(wc -c <"$work/run.gif")" "$best" \
    "$median"
done
