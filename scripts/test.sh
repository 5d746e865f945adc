#!/bin/sh
# Installs what is missing, then builds and runs every test: a release build, then the same
# tests under the address and undefined-behaviour sanitizers.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUIBEL_WERROR=ON
cmake --build build-test --parallel "$jobs"
ctest --test-dir build-test --output-on-failure --parallel "$jobs"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUIBEL_WERROR=ON -DQUIBEL_SANITIZE=ON \
  -DQUIBEL_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize --parallel "$jobs"
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"

# Both builds name their tests alike, so that a result in one can be found in the other.
for build in build-test build-sanitize; do
  ctest --test-dir "$build" --show-only | sed -n 's/^ *Test *#[0-9]*: //p' | LC_ALL=C sort \
    >"$build/test-names.txt"
done
if ! cmp -s build-test/test-names.txt build-sanitize/test-names.txt; then
  echo "The two builds name their tests differently:" >&2
  diff build-test/test-names.txt build-sanitize/test-names.txt >&2 || true
  exit 1
fi
