#!/usr/bin/env bash
# Installs thumbsup 2.18, the gallery generator the site benchmark compares
# with, into CACHE_DIR/thumbsup with npm (its native modules are built here),
# and the Debian tools it runs: GraphicsMagick for the pictures, exiftool for
# their metadata. Only the benchmark needs these, so `make deps` leaves them
# out. Prints nothing but progress; exits 1 when thumbsup cannot be had.
set -euo pipefail
cache=${1:?usage: setup-thumbsup.sh CACHE_DIR}
prefix="$cache/thumbsup"
version=2.18

packages="graphicsmagick libimage-exiftool-perl"
command -v npm >/dev/null || packages="$packages nodejs npm"
missing=$(for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
done)
if [ -n "$missing" ]; then
  echo "Installing for the site benchmark:" $missing
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

if "$prefix/node_modules/.bin/thumbsup" --version 2>/dev/null | grep -q "^$version\."; then
  exit 0
fi
echo "Installing thumbsup $version into $prefix (its native modules are compiled; a few minutes)"
mkdir -p "$prefix"
npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error "thumbsup@$version" >"$prefix/npm-install.log" 2>&1 || {
  echo "npm could not install thumbsup $version; see $prefix/npm-install.log" >&2
  exit 1
}
"$prefix/node_modules/.bin/thumbsup" --version >/dev/null
