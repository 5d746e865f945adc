#!/bin/sh
# Measures the screensaver under Xvfb with openbox at a full-HD screen unless told another size, drawing into
# the root window as a daemon's full-screen window: its processor time at the default speed
# (1751 figures a second) and at full speed, the X server's beside it, memory, and how long it
# takes to end on SIGTERM. Prints figures; asserts nothing.
#
#   sh bench/saver/run.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT]
set -eu
build="${1:-build}"
seconds="${2:-20}"
size="${3:-1920x1080}"
hack="$build/hosts/saver/quibel-tanvor"
[ -x "$hack" ] || { echo "missing $hack: build first" >&2; exit 1; }

running=""
x_cleanup='kill $running 2>/dev/null'
. "$(dirname "$0")/../x_server.sh"
start_x_server "$size"
server=$x_server
ticks="$(getconf CLK_TCK)"

# Processor time of process $1 so far, in clock ticks (user and system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

echo "Xvfb $size, depth 24, openbox; $(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
for speed in 1751 max; do
  "$hack" --root --speed "$speed" &
  running=$!
  # After the title's two seconds, the figures.
  sleep 3
  hack_before=$(cpu_ticks "$running")
  server_before=$(cpu_ticks "$server")
  start=$(date +%s%N)
  sleep "$seconds"
  hack_after=$(cpu_ticks "$running")
  server_after=$(cpu_ticks "$server")
  end=$(date +%s%N)
  resident=$(awk '/^VmRSS/ { print $2 " " $3 }' "/proc/$running/status")
  wall=$(( (end - start) / 1000000 ))
  asked=$(date +%s%N)
  kill -TERM "$running"
  status=0
  wait "$running" || status=$?
  ended=$(date +%s%N)
  running=""
  echo "--speed $speed, $seconds s of figures:"
  awk -v h=$((hack_after - hack_before)) -v s=$((server_after - server_before)) \
      -v t="$ticks" -v w="$wall" 'BEGIN {
        printf "  screensaver %.1f %% of a core, X server %.1f %% of a core\n",
               100 * h / t / (w / 1000), 100 * s / t / (w / 1000) }'
  echo "  resident memory $resident; SIGTERM to exit $(( (ended - asked) / 1000000 )) ms, status $status"
done
