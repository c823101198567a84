#!/usr/bin/env bash
# Makes an album of the bundled sample pictures in BUILD_DIR/demo-album.
set -euo pipefail
build_dir=${1:-build}
echo "The demo album is not available yet." >&2
exit 1
