#!/usr/bin/env bash
# Runs every benchmark program of BUILD_DIR; the resize benchmark is then
# set beside the same resizes done by Pillow, the site files of one
# photograph beside Pillow making them, a whole site of photographs
# beside Pillow and thumbsup, and the thumbnails of each picture format
# beside the format's own tools and Pillow.
set -euo pipefail
build_dir=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob

resize_json=$(mktemp)
maker_json=$(mktemp)
trap 'rm -f "$resize_json" "$maker_json"' EXIT

for program in "$build_dir"/bench/*_bench; do
  case $(basename "$program") in
    resize_bench) "$program" --benchmark_out="$resize_json" --benchmark_out_format=json ;;
    picture_maker_bench) "$program" --benchmark_out="$maker_json" --benchmark_out_format=json ;;
    *) "$program" ;;
  esac
done

# Debian's python3-pil belongs to the system interpreter, which another
# python3 earlier on PATH may hide.
python=""
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "Pillow is not installed (python3-pil): no comparison." >&2
else
  if [[ -s $resize_json ]]; then
    "$python" "$here/compare_pillow.py" "$resize_json"
  fi
  # The photograph that picture_maker_bench made (or was given).
  photo=${CORVELLE_BENCH_PHOTO:-${TMPDIR:-/tmp}/corvelle-bench-photo-12mp.jpg}
  if [[ -s $maker_json && -f $photo ]]; then
    "$python" "$here/site_files_pillow.py" "$photo" "$maker_json"
  fi
fi

# The album over real photographs beside Pillow, vipsthumbnail and djpeg.
bash "$here/setup-album-corpus.sh"
"${python:-python3}" "$here/album_peers.py" "$build_dir/src/cli/corvelle-cli" "$build_dir/bench-cache"

# A second album run over an unchanged tree, with and without --incremental,
# over made trees and over the photographs of the album benchmark.
python3 "$here/incremental_rerun.py" "$build_dir/src/cli/corvelle-cli" \
  --photos "$build_dir/bench-cache/corpus"

# A site of real photographs (web copies, crop and 2x thumbnails) beside
# Pillow and thumbsup; without thumbsup, beside Pillow alone.
bash "$here/setup-thumbsup.sh" "$build_dir/bench-cache" ||
  echo "thumbsup could not be installed: the site is timed beside Pillow alone." >&2
"${python:-python3}" "$here/site_peers.py" "$build_dir/src/cli/corvelle-cli" "$build_dir/bench-cache"

# Thumbnails of the photographs converted to each format (PNG, WebP, HEIC
# with and without a stored thumbnail, AVIF, TIFF, GIF) beside Pillow,
# dwebp and heif-thumbnailer.
bash "$here/setup-format-corpus.sh" "$build_dir/bench-cache"
"${python:-python3}" "$here/format_peers.py" "$build_dir/src/cli/corvelle-cli" \
  "$build_dir/bench/make_thumbnails" "$build_dir/bench-cache"
