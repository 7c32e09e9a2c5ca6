#!/bin/sh
# Makes the Windows zip of a built Windows tree (tools/package_windows.sh) in a temporary
# folder and checks it: exactly the entries it should hold, README.txt and LICENSE.txt in
# CR LF, LICENSE.txt the licence and README.txt README.md's parts for Windows, in their
# order, as plain text (and no zip when README.md does not mark one), the programs and the
# example as built and as they stand,
# no DLL of the cross compiler's own needed, the programs stripped, without a link time
# stamp and with their version resource, the same zip again under another time zone and
# umask, and no zip when a program is missing. (Two clones giving the same zip is
# package_windows_repro_test.sh.) Then, under wine, the unzipped programs
# run in the unzipped example folder as a sysop's nightly job would and write the
# reference outputs. Ends with exit code 77 (skipped) when zip or unzip is missing.
# Usage: package_windows_test.sh BUILD_DIR SOURCE_DIR WINE OBJDUMP
set -u
build=$1 source=$2 wine=$3 objdump=$4

# The programs run in the unzipped example folder, in turn: the exit status that must end
# each, the file it must leave equal to a reference ("-" is its standard output), and the
# command line.
runs='
1 - src/check/testdata/example-report.txt pelmar-check.exe
0 SUPPORT.BBS src/run/testdata/SUPPORT.BBS pelmar.exe
0 support.htm src/view/testdata/example.html pelmar-view.exe --html support.htm SUPPORT.BBS
'

for tool in zip unzip; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "package-windows: skipped: $tool is missing (make test installs it: tools/setup.sh windows)"
    exit 77
  }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package-windows-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "package-windows: $*"
  failed=1
}

sh "$source/tools/package_windows.sh" "$build" "$tmp/out" >"$tmp/package.log" 2>&1 || {
  cat "$tmp/package.log"
  echo "package-windows: tools/package_windows.sh failed"
  exit 1
}
# The zip is named after the version the programs give.
version=$("$wine" "$build/pelmar.exe" --version | sed -n 's/^pelmar \([^ ]*\)$/\1/p')
[ -n "$version" ] || { fail "pelmar.exe --version gives no version"; exit 1; }
name=pelmar-$version-win64
zip=$tmp/out/$name.zip
set -- "$tmp"/out/*
[ "$*" = "$zip" ] || { fail "the packaging left $*, not the one zip $zip"; exit 1; }

# Exactly these entries, in this order: the folders, then what each holds, by name.
{
  echo "$name/"
  for file in pelmar.exe pelmar-check.exe pelmar-view.exe README.txt LICENSE.txt; do
    echo "$name/$file"
  done
  echo "$name/example/"
  for file in "$source"/example/*; do echo "$name/example/$(basename "$file")"; done
} | LC_ALL=C sort >"$tmp/expected"
unzip -Z1 "$zip" >"$tmp/listed" || fail "unzip cannot list $zip"
diff "$tmp/expected" "$tmp/listed" >"$tmp/diff" ||
  fail "the zip holds other entries than expected (< expected, > in the zip):
$(cat "$tmp/diff")"

unzip -q "$zip" -d "$tmp/unzipped" || fail "unzip failed"
top=$tmp/unzipped/$name

# README.txt and LICENSE.txt: CR LF at the end of every line, no CR or LF alone anywhere.
for text in README.txt LICENSE.txt; do
  to=$top/$text
  [ -f "$to" ] || continue
  lines=$(tr -cd '\n' <"$to" | wc -c)
  crs=$(tr -cd '\r' <"$to" | wc -c)
  pairs=$(awk '/\r$/ { n++ } END { print n + 0 }' "$to")
  if [ "$lines" -eq 0 ] || [ "$pairs" -ne "$lines" ] || [ "$crs" -ne "$lines" ]; then
    fail "$text: $lines LF, $crs CR, $pairs CR LF: not CR LF throughout"
  fi
  [ "$(tail -c 2 "$to" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$text does not end with CR LF"
done
# LICENSE.txt is the licence; README.txt the Windows document: its title first, then its
# parts in the order a Windows sysop needs them, plain text without Markdown, nothing that
# only Linux has, and the tables of places and error texts that README.md gives every host.
tr -d '\r' <"$top/LICENSE.txt" >"$tmp/licence"
tr -d '\r' <"$source/LICENSE" >"$tmp/licence.expected"
cmp -s "$tmp/licence" "$tmp/licence.expected" || fail "LICENSE.txt is not LICENSE apart from the line ends"
tr -d '\r' <"$top/README.txt" >"$tmp/readme"
[ "$(sed -n 1p "$tmp/readme")" = "pelmar $version for Windows" ] ||
  fail "README.txt starts with '$(sed -n 1p "$tmp/readme")', not 'pelmar $version for Windows'"
awk 'NR > 1 && /^-+$/ && length($0) == length(last) { print last } { last = $0 }' "$tmp/readme" \
  >"$tmp/headings"
cat >"$tmp/headings.expected" <<'HEADINGS'
Installing
The board's folder
Setting it up
PELMAR.CFG
The board list
Text files
File names
Drive letters, shares and short names in PELMAR.CFG
Preparing the board list
Running it every night
When a run fails
The places and the error texts
What differs from Linux
HEADINGS
diff "$tmp/headings.expected" "$tmp/headings" >"$tmp/diff" ||
  fail "README.txt's parts are not those for Windows, in their order (< expected, > README.txt):
$(cat "$tmp/diff")"
for linux in '```' '](#' '`' 'iconv -f' 'sed -i' 'man pelmar' 'crontab' 'systemctl' 'apt-get' \
  'make install' 'journalctl'; do
  grep -qF -- "$linux" "$tmp/readme" && fail "README.txt holds '$linux': $(grep -nF -- "$linux" "$tmp/readme" | head -n 3)"
done
for table in '| File | | Operation | |' '| Text | What causes it |' '| Line | Content |' '| Columns | Field |'; do
  rows=$(awk -v header="$table" '$0 == header { on = 1; next } on && !/^\|/ { exit } on' "$source/README.md" |
    tr -d '`')
  [ -n "$rows" ] || fail "README.md has no table '$table'"
  echo "$rows" | while IFS= read -r row; do
    grep -qxF -- "$row" "$tmp/readme" || echo "$row"
  done >"$tmp/missing"
  [ -s "$tmp/missing" ] && fail "README.txt lacks rows of README.md's table '$table': $(head -n 3 "$tmp/missing")"
done

# A README.md that does not mark a section of README.txt gives no zip, and a line that
# names the section.
mkdir -p "$tmp/unmarked/tools" "$tmp/unmarked/example"
cp "$source/tools/package_windows.sh" "$tmp/unmarked/tools/"
cp "$source/LICENSE" "$tmp/unmarked/"
cp "$source"/example/* "$tmp/unmarked/example/"
grep -vxF '<!-- /readme.txt: windows-nightly -->' "$source/README.md" >"$tmp/unmarked/README.md"
sh "$tmp/unmarked/tools/package_windows.sh" "$build" "$tmp/unmarked/out" >"$tmp/unmarked.log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "with a section unmarked the packaging ends with $status, not 1"
grep -qF 'README.md does not hold the line "<!-- /readme.txt: windows-nightly -->" once' \
  "$tmp/unmarked.log" || fail "with a section unmarked the packaging does not say so: $(cat "$tmp/unmarked.log")"
[ -e "$tmp/unmarked/out/$name.zip" ] && fail "with a section unmarked a zip is left"

# The programs as built, and the example folder as it stands.
for program in pelmar.exe pelmar-check.exe pelmar-view.exe; do
  cmp -s "$top/$program" "$build/$program" || fail "$program in the zip is not $build/$program"
done
for file in "$source"/example/*; do
  cmp -s "$top/example/$(basename "$file")" "$file" ||
    fail "example/$(basename "$file") in the zip is not the source's"
done

# Each program needs only Windows' own DLLs: none that the cross compiler ships (the C++
# library, the thread library), which a statically linked build takes in.
toolchain_dlls=$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32 -iname '*.dll' \
  -exec basename {} \; 2>/dev/null | tr '[:upper:]' '[:lower:]' | sort -u)
[ -n "$toolchain_dlls" ] || fail "no DLL of the cross compiler found to compare with"
for program in pelmar.exe pelmar-check.exe pelmar-view.exe; do
  [ -f "$top/$program" ] || continue
  needed=$("$objdump" -p "$top/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
  [ -n "$needed" ] || fail "$objdump finds no DLL that $program imports"
  for dll in $needed; do
    echo "$toolchain_dlls" | grep -qxF "$dll" && fail "$program needs $dll, which Windows lacks"
  done
done

# Each program is stripped, linked without a time stamp, and names itself in a version
# resource: the product, the version the program gives, what it does and the copyright line
# of the licence.
strings=${objdump%objdump}strings
copyright=$(grep -m 1 '^Copyright ' "$source/LICENSE")
for program in pelmar.exe pelmar-check.exe pelmar-view.exe; do
  [ -f "$top/$program" ] || continue
  "$objdump" -t "$top/$program" | grep -qx 'no symbols' || fail "$program is not stripped"
  "$objdump" -h "$top/$program" | grep -q '\.debug' && fail "$program keeps debugging sections"
  "$objdump" -p "$top/$program" | grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' ||
    fail "$program has a link time stamp: $("$objdump" -p "$top/$program" | grep '^Time/Date')"
  "$strings" -n 3 -el "$top/$program" >"$tmp/strings"
  value() { grep -A1 -x "$1" "$tmp/strings" | sed -n 2p; }
  [ "$(value ProductName)" = pelmar ] || fail "$program: ProductName is '$(value ProductName)'"
  [ "$(value ProductVersion)" = "$version" ] ||
    fail "$program: ProductVersion is '$(value ProductVersion)', not $version"
  [ "$(value FileVersion)" = "$version" ] || fail "$program: FileVersion is '$(value FileVersion)'"
  case $(value FileDescription) in
    "${program%.exe}: "?*) ;;
    *) fail "$program: FileDescription '$(value FileDescription)' does not say what it is" ;;
  esac
  [ "$(value LegalCopyright)" = "$copyright; MIT licence" ] ||
    fail "$program: LegalCopyright is '$(value LegalCopyright)'"
  [ "$(value OriginalFilename)" = "$program" ] ||
    fail "$program: OriginalFilename is '$(value OriginalFilename)'"
done

# The same zip again, byte for byte, from a copy of the build whose files have other times
# and modes, with another time zone and another umask.
mkdir "$tmp/copy"
cp "$build/CMakeCache.txt" "$build"/pelmar.exe "$build"/pelmar-check.exe "$build"/pelmar-view.exe \
  "$tmp/copy/"
chmod 700 "$tmp"/copy/*.exe
touch -d 2001-02-03T04:05:06Z "$tmp"/copy/*
(umask 077 && TZ=Pacific/Kiritimati sh "$source/tools/package_windows.sh" "$tmp/copy" "$tmp/again") \
  >"$tmp/again.log" 2>&1 || fail "the second packaging failed: $(cat "$tmp/again.log")"
cmp -s "$zip" "$tmp/again/$name.zip" || fail "a second packaging gives another zip"

# A build without one of the programs gives no zip, and a line that names the program.
for missing in pelmar.exe pelmar-check.exe pelmar-view.exe; do
  partial=$tmp/partial-$missing
  mkdir "$partial"
  cp "$build/CMakeCache.txt" "$build"/pelmar.exe "$build"/pelmar-check.exe "$build"/pelmar-view.exe \
    "$partial/"
  rm "$partial/$missing"
  mkdir "$tmp/out-$missing"
  : >"$tmp/out-$missing/$name.zip" # an old zip, which must not stay
  sh "$source/tools/package_windows.sh" "$partial" "$tmp/out-$missing" >"$tmp/partial.log" 2>&1
  status=$?
  [ "$status" -eq 1 ] || fail "without $missing the packaging ends with $status, not 1"
  grep -q "$partial/$missing is missing" "$tmp/partial.log" ||
    fail "without $missing the packaging does not say so: $(cat "$tmp/partial.log")"
  [ -e "$tmp/out-$missing/$name.zip" ] && fail "without $missing a zip is left"
done

# Under wine, the unzipped programs in the unzipped example folder.
n=0
while read -r expected file reference program args; do
  [ -n "$program" ] || continue
  n=$((n + 1))
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$top/example" && "$wine" "../$program" $args </dev/null >"$tmp/out.$n" 2>"$tmp/err.$n")
  status=$?
  [ "$status" -eq "$expected" ] ||
    fail "'$program $args' ended with $status, not $expected: $(cat "$tmp/out.$n" "$tmp/err.$n")"
  written=$top/example/$file
  [ "$file" = - ] && written=$tmp/out.$n
  cmp -s "$written" "$source/$reference" ||
    fail "'$program $args' in the unzipped example does not write $reference ($file)"
done <<EOF
$runs
EOF

[ "$failed" -eq 0 ] &&
  echo "package-windows: $name.zip holds $(wc -l <"$tmp/expected") entries as expected; its programs run"
exit "$failed"
