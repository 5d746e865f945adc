#!/bin/sh
# Installs the Debian packages that are missing: those to build, and with "test" those to test or
# with "docs" those to draw the README's pictures.
set -eu
cd "$(dirname "$0")/.."
lists="scripts/packages-build.txt"
[ "${1:-}" = test ] && lists="$lists scripts/packages-test.txt"
[ "${1:-}" = docs ] && lists="$lists scripts/packages-docs.txt"
missing=""
for package in $(grep -h -v '^#' $lists); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0
as_root=""
[ "$(id -u)" -ne 0 ] && as_root="sudo"
echo "Installing:$missing"
$as_root apt-get update
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends $missing
