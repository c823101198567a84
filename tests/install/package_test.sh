#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder and checks its
# control fields and file list. Exits 77 (skipped) where dpkg-deb is missing.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
export LC_ALL=C.UTF-8

if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is not installed: no Debian package to check"
  exit 77
fi
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "FAIL: dpkg-shlibdeps is missing: install the Debian package dpkg-dev (make deps)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
shopt -s nullglob
debs=("$work"/out/corvelle_*.deb)
[ "${#debs[@]}" = 1 ] || { echo "FAIL: expected one corvelle_*.deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "corvelle_${version}_$arch.deb" ] || fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvelle ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
depends=$(field Depends)
[ -n "$depends" ] || fail "Depends is empty"
# The libraries the binaries link, and the Qt platform plugin the window loads.
for package in libc6 libstdc++6 libjpeg62-turbo libqt6core6 libqt6gui6 libqt6widgets6 \
               libqt6xml6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package: $depends"
done

# The same files as a plain install, owned by root, with the usual modes.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $2, $6 }' |
  LC_ALL=C sort -k3 >"$work/contents"
awk '{ print $3 }' "$work/contents" >"$work/files"
diff -u "$source/tests/install/installed_files.txt" "$work/files" ||
  fail "the package's files differ from tests/install/installed_files.txt"
while read -r mode owner file; do
  case $file in
    /usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode $owner" = "$want root/root" ] || fail "$file is $mode $owner"
done <"$work/contents"

# The packaged programs are stripped and run.
dpkg-deb -x "$deb" "$work/tree"
for program in corvelle corvelle-cli; do
  if readelf -S "$work/tree/usr/bin/$program" | grep -qE '\.(symtab|debug_info)'; then
    fail "$program is not stripped"
  fi
done
[ "$("$work/tree/usr/bin/corvelle-cli" --version)" = "corvelle-cli $version" ] ||
  fail "the packaged corvelle-cli does not run or has another version"

if [ "$failures" -ne 0 ]; then
  echo "package_test: $failures check(s) failed" >&2
  exit 1
fi
echo "package_test: $(basename "$deb") is complete"
