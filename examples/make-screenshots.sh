#!/usr/bin/env bash
# Takes the README's screenshots of the demo site into docs/: publishes the
# sample pictures of examples/photos/ with examples/make-demo.sh (the project
# must be built: make build), then shoots the root folder's page and one
# picture page with headless Chromium, at a desktop size (1280 x 800) and at a
# phone's (375 x 740 CSS pixels at twice the density).
#
# Needs Debian's chromium, a docs tool rather than a build or test
# dependency:  sudo apt-get install chromium
#
# Usage: bash examples/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}

if ! command -v chromium >/dev/null; then
  echo "make-screenshots.sh: chromium not found; install it: sudo apt-get install chromium" >&2
  exit 1
fi

index=$(bash "$source_dir/examples/make-demo.sh" "$build_dir")
site=$(dirname "$index")

# shoot FILE PAGE WIDTH HEIGHT SCALE
shoot() {
  local profile
  profile=$(mktemp -d)
  # Run as root (as in a container), Chromium needs --no-sandbox; the other
  # options keep it from reaching out to the network. The pages load their
  # thumbnails lazily; a short virtual time budget lets them all arrive.
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars --window-size="$3,$4" \
    --force-device-scale-factor="$5" --virtual-time-budget=2000 \
    --screenshot="$source_dir/docs/$1" "file://$site/$2" >/dev/null 2>&1
  rm -rf "$profile"
  echo "docs/$1"
}
shoot site-index.png index.html 1280 800 1
shoot site-picture.png Mountains/Glacier.html 1280 800 1
shoot site-index-phone.png index.html 375 740 2
shoot site-picture-phone.png Mountains/Glacier.html 375 740 2
