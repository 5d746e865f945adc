#!/bin/sh
# Draws the README's pictures with the project's own tools: the graphics screen by the render
# tool, and the title as the window shows it (when the window's picture tool is built).
# Usage: sh docs/make_pictures.sh [BUILD_FOLDER]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build-docs}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target quibel-tanvor-render
"$build/tools/render/quibel-tanvor-render" --clock 12:00:00.50 --figures 300 --out docs/graphics.png
