#!/bin/sh
# Takes sshd out of Debian's openssh-server package into DEST (DEST/usr/sbin/sshd) without
# installing the package, which would start a system service. Needs apt's package index only.
#
#   sh unpack_sshd.sh DEST
set -eu
dest="$1"
[ -x "$dest/usr/sbin/sshd" ] && exit 0
work="$(mktemp -d "${TMPDIR:-/tmp}/qt-sshd-XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get -q download openssh-server) || true
deb="$(find "$work" -name 'openssh-server_*.deb' | head -n 1)"
if [ -z "$deb" ]; then
  echo "unpack_sshd.sh: apt-get download openssh-server failed (apt-get update first?)" >&2
  exit 1
fi
dpkg-deb -x "$deb" "$work/unpacked"
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/unpacked" "$dest"
