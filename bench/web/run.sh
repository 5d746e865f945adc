#!/bin/sh
# Measures the page in headless Chromium beside the render tool, in one run: the ratio of their
# figure rates, the refreshes shown while drawing, the load time to the title and the size of the
# .wasm. Prints figures; asserts nothing. Builds what it needs in BUILD_DIR first.
#
#   sh bench/web/run.sh [BUILD_DIR] [SECONDS] [WIDTHxHEIGHT]
set -eu
cd "$(dirname "$0")/../.."
build="${1:-build-test}"
sh scripts/setup.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIBEL_BUILD_WEB=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quibel_browser_driver >/dev/null
echo "$(nproc) processors"
QUIBEL_SITE="$build/site" QUIBEL_RENDER="$build/tools/render/quibel-tanvor-render" \
  QUIBEL_NODE_MODULES="$build/tests/web" node bench/web/page_bench.mjs "${2:-9}" "${3:-1280x960}"
