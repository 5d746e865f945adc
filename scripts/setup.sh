#!/bin/sh
# Installs the Debian packages that are missing: those to build, with "web" those to build the
# page for browsers, with "package" those to build the Debian package, with "test" those to test
# (the page's and the package's included) and with "docs" those to draw the README's pictures.
# Asks nothing: apt and debconf take their defaults, also through sudo, which would drop
# DEBIAN_FRONTEND from the environment if it were not set on the command itself.
#
#   sh scripts/setup.sh [web] [package] [test] [docs]
set -eu
cd "$(dirname "$0")/.."
lists="scripts/packages-build.txt"
for extra in "$@"; do
  case "$extra" in
    web) lists="$lists scripts/packages-web.txt" ;;
    package) lists="$lists scripts/packages-package.txt" ;;
    test)
      lists="$lists scripts/packages-web.txt scripts/packages-package.txt scripts/packages-test.txt"
      ;;
    docs) lists="$lists scripts/packages-docs.txt" ;;
    *) echo "setup.sh: no list '$extra' (web, package, test or docs)" >&2; exit 2 ;;
  esac
done
wanted="$(grep -h -v -e '^#' -e '^[[:space:]]*$' $lists | sort -u)"
# One query for all of them; dpkg-query complains on standard error of those it never heard of.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $wanted 2>/dev/null |
  awk '$1 == "ii" { print $2 }' | tr '\n' ' ') "
# What installed packages provide counts too: a Node.js built with npm inside provides npm, and
# asking for Debian's npm beside it would take that Node.js away.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
  awk '$1 == "ii" { $1 = ""; print }' | tr ',' '\n' | sed 's/(.*)//' | tr -s ' \n' '  ') "
missing=""
for package in $wanted; do
  case "$installed$provided" in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done
# The window's tests over ssh take sshd out of openssh-server, which is downloaded, never
# installed: apt's package index must know it.
index_wanted=""
case " $* " in
  *" test "*) apt-cache show openssh-server >/dev/null 2>&1 || index_wanted="yes" ;;
esac
[ -z "$missing" ] && [ -z "$index_wanted" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "Missing Debian packages:$missing${index_wanted:+ (and apt's package index)}. Install them as root (su -c 'apt-get update && apt-get install$missing'), or install sudo, then run this again." >&2
  exit 1
fi
# Another apt may be running: wait for its lock. Changed configuration files stay as they are.
apt="$as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600"
$apt update
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
$apt install --no-install-recommends -o Dpkg::Options::=--force-confdef \
  -o Dpkg::Options::=--force-confold $missing
