#!/bin/sh
# Draws the README's pictures with the project's own programs: the graphics screen by the render
# tool, and the title as the window shows it on a 640 x 480 screen of its own (Xvfb, captured
# with ImageMagick's import: Debian's xvfb and imagemagick).
# Usage: sh docs/make_pictures.sh [BUILD_FOLDER]
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh docs
build="${1:-build-docs}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target quibel-tanvor quibel-tanvor-render
"$build/tools/render/quibel-tanvor-render" --clock 12:00:00.50 --figures 300 --out docs/graphics.png

# Xvfb picks a free display and tells its number.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$display_file"' EXIT
while [ ! -s "$display_file" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"
"$build/hosts/quibel-tanvor" </dev/null >/dev/null &
program=$!
sleep 1  # well inside the title's two seconds
import -window root docs/title.png
kill "$program"
wait "$program" || true
