#!/bin/sh
# Installs what is missing, builds the program with everything `cmake --install build` puts in
# place (the render tool, manual pages, icon), and runs it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
# CMakePresets.json's release configuration, in build/.
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"
exec ./build/hosts/quibel-tanvor
