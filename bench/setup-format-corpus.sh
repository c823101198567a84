#!/usr/bin/env bash
# Installs what the per-format thumbnail benchmark compares with and
# converts from, and makes its corpus: every third of the wallpaper
# photographs of at least a megapixel (the album benchmark's JPEG corpus),
# converted once into CACHE_DIR/formats/KIND by the formats' own Debian
# tools. Only the benchmark needs these, so `make deps` leaves them out.
#
#   png         ImageMagick, its default compression
#   webp        cwebp -q 80 (lossy)
#   heic        heif-enc -q 60 (x265), no stored thumbnail
#   heic-thumb  the same with a stored thumbnail of at most 512 pixels (-t 512)
#   avif        heif-enc -A -q 60 (aom at speed 8)
#   tif         ImageMagick, LZW compression
#   gif         ImageMagick, 256 colours, its default dithering
#
# A kind whose folder holds a .complete file is not made again; delete the
# folder (or CACHE_DIR/formats) to make it anew.
set -euo pipefail
cache=${1:?usage: setup-format-corpus.sh CACHE_DIR}
here=$(cd "$(dirname "$0")" && pwd)

# The wallpapers, Pillow (the JPEG corpus is made with it) and the peers.
bash "$here/setup-album-corpus.sh"
packages="heif-thumbnailer libheif-examples webp imagemagick python3-pil"
missing=$(for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
done)
if [ -n "$missing" ]; then
  echo "Installing for the per-format benchmark:" $missing
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

# Debian's python3-pil belongs to the system interpreter.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import sys; sys.path.insert(0, sys.argv[1]); import album_peers
album_peers.build_corpus(sys.argv[2])' "$here" "$cache"
corpus="$cache/corpus"

kinds="png webp heic heic-thumb avif tif gif"
made=yes
for kind in $kinds; do
  [ -e "$cache/formats/$kind/.complete" ] || made=no
done
[ $made = yes ] && exit 0

# ImageMagick's own convert, whatever else is called convert on PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert

sources=()
count=0
for photo in "$corpus"/*.jpg; do
  read -r width height < <(identify -format '%w %h\n' "$photo" | head -n 1)
  if [ $((width * height)) -ge 1000000 ]; then
    if [ $((count % 3)) -eq 0 ]; then sources+=("$photo"); fi
    count=$((count + 1))
  fi
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "setup-format-corpus: no photographs in $corpus" >&2
  exit 1
fi

# make_kind KIND EXTENSION COMMAND...: runs COMMAND SOURCE TARGET for every
# source photograph that has no TARGET yet (so an interrupted set-up goes on
# where it stopped), each into a temporary name first.
make_kind() {
  local kind=$1 extension=$2
  shift 2
  local folder="$cache/formats/$kind"
  [ -e "$folder/.complete" ] && return 0
  mkdir -p "$folder"
  echo "Making the $kind pictures of the per-format benchmark (${#sources[@]} photographs)..."
  for photo in "${sources[@]}"; do
    local stem target partial
    stem=$(basename "$photo" .jpg)
    target="$folder/$stem.$extension"
    [ -s "$target" ] && continue
    partial="$folder/.partial-$stem.$extension"
    "$@" "$photo" "$partial" >/dev/null
    mv -f "$partial" "$target"
  done
  touch "$folder/.complete"
}

to_png() { "$convert" "$1" "png:$2"; }
to_webp() { cwebp -quiet -q 80 "$1" -o "$2"; }
to_heic() { heif-enc -q 60 "$1" -o "$2"; }
to_heic_thumb() { heif-enc -q 60 -t 512 "$1" -o "$2"; }
to_avif() { heif-enc -A -q 60 -p speed=8 "$1" -o "$2"; }
to_tif() { "$convert" "$1" -compress lzw "tiff:$2"; }
to_gif() { "$convert" "$1" "gif:$2"; }

make_kind png png to_png
make_kind webp webp to_webp
make_kind heic heic to_heic
make_kind heic-thumb heic to_heic_thumb
make_kind avif avif to_avif
make_kind tif tif to_tif
make_kind gif gif to_gif
