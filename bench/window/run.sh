#!/bin/sh
# Measures the window under Xvfb with openbox, at a full-HD desktop unless told another size: the
# figure rate beside the render tool's, presents a second, the display's lag, every thread's
# processor time and the X server's, a key to the first graphics frame, Escape to exit and memory,
# for the path the window chooses and for OpenGL. Prints figures; asserts nothing.
#
#   sh bench/window/run.sh [BUILD_DIR] [FIGURES] [WIDTHxHEIGHT]
set -eu
build="${1:-build}"
figures="${2:-2000000}"
size="${3:-1920x1080}"
bench="$build/bench/window/quibel-tanvor-window-bench"
program="$build/hosts/quibel-tanvor"
render="$build/tools/render/quibel-tanvor-render"
for file in "$bench" "$program" "$render"; do
  [ -x "$file" ] || { echo "missing $file: build first" >&2; exit 1; }
done

. "$(dirname "$0")/../x_server.sh"
start_x_server "$size"

echo "Xvfb $size, depth 24, openbox; $(nproc) processors"
echo "render tool: $render --clock 12:00:00.50 --figures $figures"
start=$(date +%s%N)
"$render" --clock 12:00:00.50 --figures "$figures"
end=$(date +%s%N)
echo "  took $(( (end - start) / 1000000 )) ms"
"$bench" "$program" "$figures" "$x_server"
