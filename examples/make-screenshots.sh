#!/usr/bin/env bash
# Takes the README's screenshots of the demo album (make demo first) with
# headless Chromium (Debian's chromium) into docs/: the root folder's page and
# one picture page, 1200 x 800 pixels each.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
album=$(cd "${1:-build}/demo-album" && pwd)

shoot() {
  local profile
  profile=$(mktemp -d)
  # Run as root (as in a container), Chromium needs --no-sandbox; the other
  # options keep it from reaching out to the network.
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars --window-size=1200,800 \
    --screenshot="$source_dir/docs/$1" "file://$album/$2" >/dev/null 2>&1
  rm -rf "$profile"
  echo "docs/$1"
}
shoot album-index.png index.html
shoot album-picture.png Mountains/Alpine.html
