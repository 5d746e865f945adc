#!/bin/sh
# The program and the render tool beside their yardsticks, in one run on one machine, under Xvfb
# with openbox at a full-HD desktop unless told another size: start-up to the first pixel beside
# a minimal SDL2 program; the processor's share at --speed 1751 beside that program presenting
# at 60 a second; at full speed, the whole process and its drawing thread; and without a display
# the render tool's time for FIGURES beside the tuned loop's, with their images compared byte for
# byte. Medians of ROUNDS, each pair run in turn. Prints figures; asserts nothing.
#
#   sh bench/anchors/run.sh [BUILD_DIR] [ROUNDS] [WIDTHxHEIGHT] [FIGURES]
#
# PROGRAM and RENDER, when set, name another program and render tool to measure (an older
# build, say) against the same yardsticks. RENDER_BEFORE names an older render tool to time in
# the same rounds as the render tool and the tuned loop, its images compared too. ONLY=headless
# runs the part without a display alone.
set -eu
build="${1:-build}"
rounds="${2:-7}"
size="${3:-1920x1080}"
figures="${4:-10000000}"
program="${PROGRAM:-$build/hosts/quibel-tanvor}"
render="${RENDER:-$build/tools/render/quibel-tanvor-render}"
anchors="$build/bench/anchors"
minimal="$anchors/quibel-tanvor-minimal-window"
tuned="$anchors/quibel-tanvor-tuned-loop"
probe="$anchors/quibel-tanvor-first-pixel"
before="${RENDER_BEFORE:-}"
headless_only=false
[ "${ONLY:-}" = headless ] && headless_only=true
for file in "$program" "$render" "$minimal" "$tuned" "$probe" ${before:+"$before"}; do
  [ -x "$file" ] || { echo "missing $file: build first" >&2; exit 1; }
done

work="$(mktemp -d)"
if $headless_only; then
  trap 'rm -rf "$work"' EXIT INT TERM
else
  x_cleanup='rm -rf "$work"'
  . "$(dirname "$0")/../x_server.sh"
  start_x_server "$size"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# The processor time of process $1 and all its threads so far, in nanoseconds; of thread $2 alone
# when given.
used() {
  if [ -n "${2:-}" ]; then
    cut -d' ' -f1 "/proc/$1/task/$2/schedstat"
  else
    cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.0f\n", sum }'
  fi
}

# Starts a command, lets it settle for $1 seconds, then measures over $2 seconds its share of
# one processor, in all and its main thread's; prints "all main", then ends it.
share() {
  settle="$1"
  length="$2"
  shift 2
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  all_before="$(used $pid)"
  main_before="$(used $pid $pid)"
  start="$(date +%s%N)"
  sleep "$length"
  all_after="$(used $pid)"
  main_after="$(used $pid $pid)"
  end="$(date +%s%N)"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$((all_after - all_before))" -v m="$((main_after - main_before))" \
    -v t="$((end - start))" 'BEGIN { printf "%.4f %.4f\n", a / t, m / t }'
}

# The wall time of a command in milliseconds.
took() {
  start="$(date +%s%N)"
  "$@" >/dev/null
  end="$(date +%s%N)"
  echo $(((end - start) / 1000000))
}

if $headless_only; then
  echo "$(nproc) processors; medians of $rounds rounds"
else
  echo "Xvfb $size, depth 24, openbox; $(nproc) processors; medians of $rounds rounds"
fi
echo "program $program, render tool $render${before:+, the one before it $before}"

if ! $headless_only; then
  for round in $(seq "$rounds"); do
    "$probe" "$program" >>"$work/start-program"
    "$probe" "$minimal" >>"$work/start-minimal"
  done
  a="$(median <"$work/start-program")"
  b="$(median <"$work/start-minimal")"
  echo "exec to first title pixel: program $a ms, minimal SDL2 program $b ms; ratio $(ratio "$a" "$b")"

  paced_rounds=$(((rounds + 1) / 2))
  for round in $(seq "$paced_rounds"); do
    share 3 4 "$program" --speed 1751 >>"$work/paced-program"
    share 1 4 "$minimal" --rate 60 >>"$work/paced-minimal"
  done
  a="$(cut -d' ' -f1 "$work/paced-program" | median)"
  b="$(cut -d' ' -f1 "$work/paced-minimal" | median)"
  echo "--speed 1751, whole process: program $a cores, minimal SDL2 program at 60 presents/s" \
    "$b cores; ratio $(ratio "$a" "$b")"

  for round in $(seq "$paced_rounds"); do
    share 3 3 "$program" >>"$work/full-program"
  done
  a="$(cut -d' ' -f1 "$work/full-program" | median)"
  m="$(cut -d' ' -f2 "$work/full-program" | median)"
  echo "full speed: program $a cores in all, its drawing thread $m, the rest" \
    "$(awk -v a="$a" -v m="$m" 'BEGIN { printf "%.4f", a - m }')"
fi

for round in $(seq "$rounds"); do
  [ -z "$before" ] || took "$before" --clock 12:00:00.50 --figures "$figures" >>"$work/before"
  took "$render" --clock 12:00:00.50 --figures "$figures" >>"$work/render"
  took "$tuned" --clock 12:00:00.50 --figures "$figures" >>"$work/tuned"
done
a="$(median <"$work/render")"
b="$(median <"$work/tuned")"
echo "without a display, $figures figures: render tool $a ms, tuned loop $b ms;" \
  "ratio $(ratio "$a" "$b")"
if [ -n "$before" ]; then
  c="$(median <"$work/before")"
  echo "  the render tool before it: $c ms, ratio $(ratio "$c" "$b") to the tuned loop;" \
    "after against before $(ratio "$a" "$c")"
fi

same=0
differ=0
for clock in 00:00:00.00 12:00:00.50 23:59:59.99; do
  for count in 1 1751 1752 100000; do
    "$render" --clock "$clock" --figures "$count" --out "$work/render.png"
    "$tuned" --clock "$clock" --figures "$count" --out "$work/tuned.png"
    [ -z "$before" ] || "$before" --clock "$clock" --figures "$count" --out "$work/before.png"
    if cmp -s "$work/render.png" "$work/tuned.png" &&
      { [ -z "$before" ] || cmp -s "$work/render.png" "$work/before.png"; }; then
      same=$((same + 1))
    else
      differ=$((differ + 1))
      echo "  images differ at --clock $clock --figures $count"
    fi
  done
done
echo "images of the render tool and the tuned loop${before:+ and the one before it}: $same the same," \
  "$differ different"
