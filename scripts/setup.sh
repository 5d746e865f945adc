#!/bin/sh
# Installs the Debian packages that are missing: those to build, and with "test" those to test or
# with "docs" those to draw the README's pictures. Asks nothing: apt and debconf take their
# defaults, also through sudo, which would drop DEBIAN_FRONTEND from the environment if it were
# not set on the command itself.
set -eu
cd "$(dirname "$0")/.."
lists="scripts/packages-build.txt"
[ "${1:-}" = test ] && lists="$lists scripts/packages-test.txt"
[ "${1:-}" = docs ] && lists="$lists scripts/packages-docs.txt"
wanted="$(grep -h -v -e '^#' -e '^[[:space:]]*$' $lists)"
# One query for all of them; dpkg-query complains on standard error of those it never heard of.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $wanted 2>/dev/null |
  awk '$1 == "ii" { print $2 }' | tr '\n' ' ') "
missing=""
for package in $wanted; do
  case "$installed" in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "Missing Debian packages:$missing. Install them as root (su -c 'apt-get install$missing'), or install sudo, then run this again." >&2
  exit 1
fi
echo "Installing:$missing"
# Another apt may be running: wait for its lock. Changed configuration files stay as they are.
apt="$as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600"
$apt update
$apt install --no-install-recommends -o Dpkg::Options::=--force-confdef \
  -o Dpkg::Options::=--force-confold $missing
