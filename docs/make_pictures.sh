#!/bin/sh
# Draws the README's pictures with the project's own programs: the graphics screen, a batch piling
# up as an animation and as four pictures side by side (joined by ImageMagick's convert), all by
# the render tool, the
# title as the window shows it on a 640 x 480 screen of its own (Xvfb, captured with ImageMagick's
# import), and the page as the tests' browser shows it, on a desktop and on a phone.
# Each picture comes out the same on every run, but for the page's two: the page is halted by
# Pause wherever the key lands, a few hundred figures into a batch, which the browser's timing
# decides. The script says so when it is done.
# Usage: sh docs/make_pictures.sh [BUILD_FOLDER]
# Besides the build's packages it needs Debian's xvfb and imagemagick, which "scripts/setup.sh
# docs" installs (or, without root and sudo, names and stops), and the tests' browser.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test docs
build="${1:-build-docs}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIBEL_BUILD_BENCHMARKS=OFF -DQUIBEL_BUILD_WEB=ON
cmake --build "$build" --parallel "$(nproc)" --target quibel-tanvor quibel-tanvor-render \
  quibel_browser_driver
"$build/tools/render/quibel-tanvor-render" --clock 12:00:00.50 --figures 300 --out docs/graphics.png
# One batch piling up over three seconds, as --speed 584 shows it, and the wipe as it loops.
"$build/tools/render/quibel-tanvor-render" --clock 12:00:00.50 --speed 584 --fps 20 --seconds 3 \
  --out docs/batch.gif
QUIBEL_SITE="$build/site" QUIBEL_NODE_MODULES="$build/tests/web" node tests/web/screenshot.mjs docs/page.png
QUIBEL_SITE="$build/site" QUIBEL_NODE_MODULES="$build/tests/web" node tests/web/screenshot.mjs docs/phone.png \
  --phone

work="$(mktemp -d)"
server=""
program=""
trap 'for pid in $program $server; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# One batch as --speed 1751 shows it in a second: after 250, 750 and 1250 figures and the whole
# batch of 1751, side by side with grey gaps between.
steps=""
for figures in 250 750 1250 1751; do
  "$build/tools/render/quibel-tanvor-render" --clock 12:00:00.50 --figures "$figures" \
    --out "$work/batch-$figures.png"
  steps="$steps $work/batch-$figures.png"
done
# shellcheck disable=SC2086
convert $steps -background '#555555' -splice 16x0 +append -chop 16x0 +repage \
  -strip docs/speed.png

# Xvfb picks a free display and tells its number once it takes connections.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
# Waits, at most ten seconds, until the command "$@" succeeds; fails if it never does.
await() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || return 1
    sleep 0.1
  done
}
server_ready() {
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; echo "Xvfb ended" >&2; exit 1; }
  [ -s "$work/display" ]
}
await server_ready || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# The title stays two seconds: captured once the window shows it and it stands still.
"$build/hosts/quibel-tanvor" </dev/null >/dev/null &
program=$!
title_shown() {
  import -window root -depth 8 "rgb:$work/now.rgb" 2>/dev/null || return 1
  if [ -n "$(tr -d '\000' <"$work/now.rgb" | head -c 1)" ] && cmp -s "$work/now.rgb" "$work/before.rgb"
  then
    return 0
  fi
  mv "$work/now.rgb" "$work/before.rgb"
  return 1
}
await title_shown || { echo "the title did not show" >&2; exit 1; }
# Without its dates (-strip), the same title gives the same file on every run.
convert -size 640x480 -depth 8 "rgb:$work/now.rgb" -strip docs/title.png
echo "docs/: the pictures are those of every run, but page.png and phone.png, which show the page"
echo "halted wherever Pause landed, a few hundred figures into a batch, and so differ each time."
