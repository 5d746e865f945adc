#!/bin/sh
# Installs what is missing, builds the program with everything `cmake --install build` puts in
# place (the render tool, manual pages, icon), and runs it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUIBEL_BUILD_TESTS=OFF -DQUIBEL_BUILD_BENCHMARKS=OFF
cmake --build build --parallel "$(nproc)"
exec ./build/hosts/quibel-tanvor
