#!/usr/bin/env bash
# Publishes the bundled sample pictures (examples/photos/, only read) as a
# site in BUILD_DIR/demo-site, with the bundled site templates, and prints the
# path of its root index.html to open in a browser.
set -euo pipefail
examples=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-build}
cli="$build_dir/src/cli/corvelle-cli"
site="$build_dir/demo-site"

if [ ! -x "$cli" ]; then
  echo "make-demo.sh: $cli not found; build the project first (make build)" >&2
  exit 1
fi

# A fresh site each time: the demo shows what one run makes.
rm -rf "$site"
"$cli" album "$examples/photos" --output "$site" --quiet >/dev/null
echo "$(cd "$site" && pwd)/index.html"
