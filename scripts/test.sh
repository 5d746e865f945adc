#!/bin/sh
# Installs what is missing, then builds and runs every test: a release build, then the same
# tests under the address and undefined-behaviour sanitizers.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQT_WERROR=ON
cmake --build build-test --parallel "$jobs"
ctest --test-dir build-test --output-on-failure --parallel "$jobs"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQT_WERROR=ON -DQT_SANITIZE=ON \
  -DQT_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize --parallel "$jobs"
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"
