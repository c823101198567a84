#!/usr/bin/env bash
# Installs what the album benchmark compares with and photographs from: the
# wallpaper packages' JPEG photos, Pillow, vipsthumbnail and djpeg. Only the
# benchmark needs these, so `make deps` leaves them out.
set -euo pipefail
packages="plasma-workspace-wallpapers mate-backgrounds python3-pil libvips-tools libjpeg-turbo-progs"
missing=$(for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
done)
if [ -n "$missing" ]; then
  echo "Installing for the album benchmark:" $missing
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
