#!/bin/sh
# Installs what is missing, then builds and runs every test: a release build, then the same
# tests under the address and undefined-behaviour sanitizers.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh test
jobs="$(nproc)"
# The configurations are CMakePresets.json's: build-test/ and build-sanitize/.
for preset in test sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs"
done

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
