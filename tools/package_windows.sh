#!/bin/sh
# Makes the Windows zip of a built Windows tree: OUT_DIR/pelmar-VERSION-win64.zip, holding
# one folder pelmar-VERSION-win64 with pelmar.exe, pelmar-check.exe, pelmar-view.exe,
# README.txt (below), LICENSE.txt (LICENSE) and the example folder as it stands, the text
# files with CR LF line ends, for Notepad. VERSION is the build's project version. The same
# sources give the same zip, byte for byte: every entry has one time (below), fixed
# permissions and no extra fields, in sorted order.
# Ends with exit code 1, and leaves no zip, when a program or a source file is missing, or
# when README.md lacks a section README.txt takes.
# Usage: tools/package_windows.sh BUILD_DIR OUT_DIR
set -u
build=$1 out=$2
source=$(cd "$(dirname "$0")/.." && pwd)
programs='pelmar.exe pelmar-check.exe pelmar-view.exe'

fail() {
  echo "pelmar: $*" >&2
  exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -n "$version" ] || fail "$build/CMakeCache.txt names no project version: is $build a configured build tree?"
name=pelmar-$version-win64
zip=$out/$name.zip

mkdir -p "$out" || exit 1
# A failed packaging must not leave last time's zip looking like this one.
rm -f "$zip"
for program in $programs; do
  [ -f "$build/$program" ] || fail "$build/$program is missing: build it first (make windows)"
done
for file in README.md LICENSE example/PELMAR.CFG example/BOARDS.LST; do
  [ -f "$source/$file" ] || fail "$source/$file is missing"
done

# The time every entry gets: SOURCE_DATE_EPOCH, or the last commit's, or (outside a git
# checkout) the time of the newest file packed. zip stores local time, so it is taken and
# written in UTC.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif ! epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  epoch=$(cd "$build" && stat -c %Y pelmar.exe pelmar-check.exe pelmar-view.exe "$source"/README.md "$source"/LICENSE \
    "$source"/example/* | sort -n | tail -n 1)
fi
TZ=UTC
export TZ

# README.txt is README.md's sections for Windows, in the order a Windows sysop works:
# installing, the board's folder, the configuration (the same as on Linux), names on
# Windows, preparing the board list, the nightly task, a failure with the places and the
# error texts (the same as on Linux), what differs. Each is marked in README.md by its own
# pair of comments, <!-- readme.txt: NAME --> and <!-- /readme.txt: NAME -->, which move
# with it wherever the section goes there; the text is kept once, in README.md.
readme_sections='windows-intro windows-install windows-folder configuration windows-names
  windows-preparing windows-nightly windows-failure errors-and-places windows-differences'
readme_text() {
  printf 'pelmar %s for Windows\n' "$version"
  printf 'pelmar %s for Windows\n' "$version" | sed 's/./=/g'
  echo
  echo "The part of pelmar's README that a Windows sysop needs: how to install the programs,"
  echo 'set up a board, run them every night and read what a failure says.'
  for section in $readme_sections; do
    begin="<!-- readme.txt: $section -->" end="<!-- /readme.txt: $section -->"
    echo
    awk -v begin="$begin" -v end="$end" '$0 == begin { on = 1; next } $0 == end { on = 0 } on' \
      "$source/README.md"
  done |
    # Markdown as plain text: a heading underlined (without "on Windows"), code blocks
    # indented, links as their text, no backticks.
    awk '
      /^```/ { code = !code; next }
      code { print ($0 == "" ? "" : "    " $0); next }
      /^#+ / {
        sub(/^#+ /, ""); sub(/ on Windows$/, "")
        line = $0; gsub(/./, "-", line)
        print $0; print line; next
      }
      {
        while (match($0, /\[[^]]*\]\([^)]*\)/)) {
          link = substr($0, RSTART, RLENGTH)
          sub(/\]\(.*$/, "", link)
          $0 = substr($0, 1, RSTART - 1) substr(link, 2) substr($0, RSTART + RLENGTH)
        }
        gsub(/`/, ""); print
      }'
}

stage=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package-windows-XXXXXX") || exit 1
trap 'rm -rf "$stage"' EXIT
top=$stage/$name
mkdir "$top" "$top/example" || exit 1
for program in $programs; do
  cp "$build/$program" "$top/" || exit 1
done
cp "$source"/example/* "$top/example/" || exit 1
for section in $readme_sections; do
  for marker in "<!-- readme.txt: $section -->" "<!-- /readme.txt: $section -->"; do
    [ "$(grep -cxF "$marker" "$source/README.md")" = 1 ] ||
      fail "README.md does not hold the line \"$marker\" once, which marks a section of README.txt"
  done
done

# Every line ends in CR LF, whether the source's ended in LF or already in CR LF.
crlf() { awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }'; }
readme_text >"$stage/README.txt" || exit 1
crlf <"$stage/README.txt" >"$top/README.txt" || exit 1
crlf <"$source/LICENSE" >"$top/LICENSE.txt" || exit 1

# Modes and times as fixed values, so that neither the umask nor the day of the build shows.
(cd "$stage" && find "$name" -type d -exec chmod 755 {} + && find "$name" -type f -exec chmod 644 {} + &&
  chmod 755 "$name"/*.exe && find "$name" -exec touch -h -d "@$epoch" {} +) || exit 1
# -X: no extra fields (owner, the Unix times); the entries, folders included, in byte order.
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -X -9 -q "$stage/$name.zip" -@) ||
  fail "zip failed"
mv "$stage/$name.zip" "$zip" || exit 1
echo "pelmar: $zip"
