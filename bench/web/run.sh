#!/bin/sh
# Measures the page in headless Chromium beside the render tool, in one run: the ratio of their
# figure rates, the refreshes shown while drawing, the figure cycle alone in WebAssembly against
# the render tool, the load time to the title and the sizes of the page's files. Prints figures;
# asserts nothing. Builds what it needs in BUILD_DIR first.
#
#   sh bench/web/run.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT]
set -eu
cd "$(dirname "$0")/../.."
build="${1:-build-test}"
sh scripts/setup.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIBEL_BUILD_WEB=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quibel_browser_driver >/dev/null
# The figure cycle alone, in the page's own build folder, with Emscripten's Node.js path.
env -u MAKEFLAGS NODE_PATH=/usr/share/nodejs \
  cmake --build "$build/web" --parallel "$(nproc)" --target quibel-figure-cycle >/dev/null
echo "$(nproc) processors"
QUIBEL_SITE="$build/site" QUIBEL_RENDER="$build/tools/render/quibel-tanvor-render" \
  QUIBEL_NODE_MODULES="$build/tests/web" QUIBEL_FIGURE_CYCLE="$build/web/bench/web" \
  node bench/web/page_bench.mjs "${2:-9}" "${3:-1280x960}"
