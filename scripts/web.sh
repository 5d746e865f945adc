#!/bin/sh
# Installs what is missing, builds the demo's page for browsers into build-web/site/ and serves
# it at http://127.0.0.1:8000/ until Ctrl+C. With --build-only, only builds.
#
#   sh scripts/web.sh [--build-only]
set -eu
cd "$(dirname "$0")/.."
serve=true
case "${1:-}" in
  "") ;;
  --build-only) serve=false ;;
  *) echo "usage: sh scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac
sh scripts/setup.sh web
# CMakePresets.json's web configuration, in build-web/.
cmake --preset web
cmake --build --preset web --parallel "$(nproc)"
echo "The page is in build-web/site/: any static web server can serve that folder."
$serve || exit 0
echo "Serving it at http://127.0.0.1:8000/ (Ctrl+C stops)"
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
