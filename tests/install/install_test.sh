#!/usr/bin/env bash
# Installs Corvelle into a temporary DESTDIR with prefix /usr, as a package
# would, and checks what a user gets there: exactly the files of
# installed_files.txt, an album made by the installed corvelle-cli with no
# template options, a valid desktop entry whose Exec keeps the settings in
# the XDG configuration folder, and man pages that render without warnings
# and cover every command, option and template tag the programs know.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
export LC_ALL=C.UTF-8

work=$(mktemp -d)
window_pid=
cleanup() {
  if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# contains FILE TEXT: FILE holds TEXT.
contains() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr --component corvelle >"$work/install.log" ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
usr=$root/usr
cli=$usr/bin/corvelle-cli
window=$usr/bin/corvelle

# --- The installed files: nothing missing, nothing extra. -------------------
(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort) >"$work/files"
diff -u "$source/tests/install/installed_files.txt" "$work/files" ||
  fail "the installed files differ from tests/install/installed_files.txt"
while read -r file; do
  case $file in
    /usr/bin/*) want=755 ;;
    *) want=644 ;;
  esac
  mode=$(stat -c %a "$root$file" 2>/dev/null || echo missing)
  [ "$mode" = "$want" ] || fail "$file has mode $mode, not $want"
done <"$source/tests/install/installed_files.txt"

# --- The versions agree with CMake's. ----------------------------------------
[ "$("$cli" --version)" = "corvelle-cli $version" ] || fail "corvelle-cli --version: $("$cli" --version)"
[ "$("$window" --version)" = "corvelle $version" ] || fail "corvelle --version: $("$window" --version)"

# --- An album with nothing but the folder. ----------------------------------
# The installed templates get a mark, so that pages made from the source
# tree's templates (the build folder's fallback) would show.
templates=$usr/share/corvelle/templates
printf '<!-- installed index -->\n' >>"$templates/index.html"
printf '<!-- installed picture -->\n' >>"$templates/picture.html"
cp -R "$source/examples/photos" "$work/album"
(cd "$work" && "$cli" album album) >"$work/album.out" 2>"$work/album.err" ||
  fail "corvelle-cli album album exited with $?: $(cat "$work/album.err")"
[ "$(tail -n 1 "$work/album.out")" = "Done" ] || fail "corvelle-cli album did not end with Done"
[ ! -s "$work/album.err" ] || fail "corvelle-cli album wrote to stderr: $(cat "$work/album.err")"
index=$work/album/index.html
contains "$index" '<!-- installed index -->'
contains "$index" '<table class="albumtable">'
contains "$index" '<a href="City/index.html">City</a>'
contains "$index" '<a href="Mountains/index.html">Mountains</a>'
contains "$index" '<tr><td><a href="Flower.html"><img src="Flower_thumb.bmp" alt="Flower" width="120" height="120" loading="lazy"><span class="caption">Flower</span></a></td><td><a href="Harbour.html"><img src="Harbour_thumb.jpg" alt="Harbour" width="120" height="120" loading="lazy"><span class="caption">Harbour</span></a></td><td><a href="Meadow.html"><img src="Meadow_thumb.jpg" alt="Meadow" width="120" height="120" loading="lazy"><span class="caption">Meadow</span></a></td><td><a href="Sunset.html"><img src="Sunset_thumb.jpg" alt="Sunset" width="120" height="120" loading="lazy"><span class="caption">Sunset</span></a></td></tr>'
contains "$index" '<title>album</title>'
page=$work/album/Harbour.html
contains "$page" '<!-- installed picture -->'
contains "$page" '<title>Harbour &middot; album</title>'
contains "$page" '<figure><img src="Harbour.jpg"></figure>'
contains "$page" '<dt>Size</dt><dd>480 &times; 320 pixels</dd>'
contains "$page" '<dt>Camera</dt><dd>Corvelle Sample Camera</dd>'
contains "$page" '<nav class="albumpath"><a href="index.html">album</a></nav>'
contains "$page" '<a class="prev" href="Flower.html" rel="prev">'
contains "$page" '<a class="next" href="Meadow.html" rel="next">'
contains "$work/album/Flower.html" '<a class="prev" href="#" rel="prev">'
for folder in "" City/ Mountains/; do
  if grep -l '<#' "$work/album/$folder"*.html >/dev/null; then fail "tags left in $folder pages"; fi
done
contains "$work/album/Mountains/index.html" '<img src="Night_thumb.bmp" alt="Night" width="120" height="120" loading="lazy">'
contains "$work/album/Mountains/index.html" '<nav class="albumpath"><a href="../index.html">album</a> / <span aria-current="page">Mountains</span></nav>'
contains "$work/album/Mountains/index.html" '<a class="up" href="../index.html"'
"$cli" info "$work/album/City/Lights_thumb.jpg" >"$work/info.out" || fail "info on a thumbnail"
contains "$work/info.out" "Lights_thumb.jpg: 120x120 Rgb24"

# --- The desktop entry and its icon. -----------------------------------------
entry=$usr/share/applications/corvelle.desktop
desktop-file-validate "$entry" >"$work/validate.out" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/validate.out")"
[ ! -s "$work/validate.out" ] || fail "desktop-file-validate: $(cat "$work/validate.out")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg"
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "$icon.svg is no SVG"

# The entry's Exec, run as a launcher would (plain words, no shell), keeps
# config.xml in $XDG_CONFIG_HOME/corvelle and makes that folder.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case $exec_line in
  *'$'* | *'`'* | *'%'* | *'"'* | *"'"* | *sh\ -c*) fail "Exec needs a shell or field codes: $exec_line" ;;
esac
read -r -a exec_words <<<"$exec_line"
exec_words[0]=$usr/bin/${exec_words[0]}
mkdir "$work/cwd"
config_home=$work/config\ home
(cd "$work/cwd" && XDG_CONFIG_HOME=$config_home exec "${exec_words[@]}") &
window_pid=$!
# SIGTERM closes the window and saves the settings once the handler is in;
# wait for it (bounded), as a logout would come after start-up.
catches_sigterm() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$window_pid/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}
for _ in $(seq 300); do
  catches_sigterm && break
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.1
done
if catches_sigterm; then
  kill -TERM "$window_pid"
  status=0
  wait "$window_pid" || status=$?
  window_pid=
  [ "$status" = 0 ] || fail "the window ended with $status after SIGTERM"
  [ -f "$config_home/corvelle/config.xml" ] || fail "no config.xml in \$XDG_CONFIG_HOME/corvelle"
  contains "$config_home/corvelle/config.xml" '<TConfig>'
  [ "$(stat -c %a "$config_home/corvelle" 2>/dev/null)" = 700 ] || fail "the settings folder is not private"
  [ ! -e "$work/cwd/config.xml" ] || fail "config.xml was written to the current folder"
else
  fail "the window started by the desktop entry did not come up"
fi

# Arguments the window does not know are refused, without a window.
status=0
"$window" --no-such-option >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" = 2 ] || fail "corvelle --no-such-option exited with $status"
contains "$work/bad.err" "corvelle: unknown argument '--no-such-option'"

# --- Man pages. ---------------------------------------------------------------
man1=$usr/share/man/man1
for page in corvelle corvelle-cli; do
  gzip -t "$man1/$page.1.gz" || fail "$page.1.gz is not gzip"
  zcat "$man1/$page.1.gz" >"$work/$page.1"
  contains "$work/$page.1" "\"Corvelle $version\""
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES '"SEE ALSO"'; do
    grep -qx "\.SH $section" "$work/$page.1" || fail "$page(1) has no section $section"
  done
  if command -v man >/dev/null; then
    MANWIDTH=80 man --warnings -l "$man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.warnings" ||
      fail "man -l $page.1.gz failed"
    [ ! -s "$work/$page.warnings" ] || fail "man $page: $(cat "$work/$page.warnings")"
  fi
  if command -v groff >/dev/null; then
    groff -man -ww -z -Tutf8 "$work/$page.1" 2>"$work/$page.groff" || fail "groff $page failed"
    [ ! -s "$work/$page.groff" ] || fail "groff $page: $(cat "$work/$page.groff")"
  fi
  if ! command -v man >/dev/null && ! command -v groff >/dev/null; then
    echo "no man or groff here: rendering of $page(1) not checked"
  fi
  # What the pages cover, in plain text: roff's \- is a plain hyphen.
  sed 's/\\-/-/g' "$work/$page.1" >"$work/$page.plain"
done

# Every command, option and template tag that --help names is in the pages.
"$cli" --help >"$work/help"
commands=$(sed -n '/^Subcommands:/,$p' "$work/help" | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands found in corvelle-cli --help"
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u); do
  contains "$work/corvelle-cli.plain" "$option"
done
for command in $commands; do
  contains "$work/corvelle-cli.plain" ".B corvelle-cli $command"
  grep -q "^\.SS \"$command " "$work/corvelle-cli.plain" || fail "corvelle-cli(1) has no section for $command"
  "$cli" "$command" --help >"$work/help-$command"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help-$command" | sort -u); do
    contains "$work/corvelle-cli.plain" "$option"
  done
done
tags=$(sed -n '/^Template tags/,/^[^ ]/s/^  \([A-Z][A-Z_]*\)  .*/\1/p' "$work/help-album")
[ -n "$tags" ] || fail "no template tags found in corvelle-cli album --help"
for tag in $tags; do
  grep -qx "\.B $tag" "$work/corvelle-cli.plain" || fail "corvelle-cli(1) does not describe the tag $tag"
done
"$window" --help >"$work/window-help"
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/window-help" | sort -u); do
  contains "$work/corvelle.plain" "$option"
done

if [ "$failures" -ne 0 ]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: the installed tree is complete and works"
