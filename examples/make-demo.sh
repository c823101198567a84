#!/usr/bin/env bash
# Makes an album of the bundled sample pictures in BUILD_DIR/demo-album and
# prints the path of its root index.html.
set -euo pipefail
examples=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-build}
cli="$build_dir/src/cli/corvelle-cli"
album="$build_dir/demo-album"

if [ ! -x "$cli" ]; then
  echo "make-demo.sh: $cli not found; build the project first (make build)" >&2
  exit 1
fi

rm -rf "$album"
mkdir -p "$album"
cp -R "$examples/photos/." "$album/"
"$cli" album --root "$album" \
  --index-template "$examples/templates/index.html" \
  --picture-template "$examples/templates/picture.html" \
  --width 120 --height 120 --columns 4 >/dev/null
echo "$(cd "$album" && pwd)/index.html"
