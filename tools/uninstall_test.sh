#!/bin/sh
# `make install` into a fresh prefix, then `make uninstall`: the manual pages name the
# example folder under that prefix, and uninstall removes every file the install put
# there and the folders it made, once empty, and nothing else: a folder that was there
# before stays, and so does one that holds a file of someone else's.
# Usage: uninstall_test.sh SOURCE_DIR
set -u
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-uninstall-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/the-prefix
installed=$tmp/installed-files.txt
failed=0
fail() {
  echo "uninstall: $*"
  failed=1
}
# Run from make test as well: the inner make is a make of its own.
make_() { env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$source" "$@" </dev/null; }

# share/man is there before the install, as in Debian's /usr/local; the rest is made.
mkdir -p "$prefix/share/man" || exit 1
make_ install PREFIX="$prefix" INSTALLED="$installed" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  echo "uninstall: make install failed"
  exit 1
}
[ -s "$installed" ] || { echo "uninstall: make install kept no list of files"; exit 1; }
while read -r file; do
  case $file in
    "# DESTDIR=") ;;  # the install's DESTDIR: none
    "# FOLDER=$prefix"/*) [ -d "${file#\# FOLDER=}" ] || fail "listed as made but no folder: $file" ;;
    "$prefix"/*) [ -f "$file" ] || fail "listed but not installed: $file" ;;
    *) fail "installed outside the prefix: $file" ;;
  esac
done <"$installed"
made=$(sed -n "s|^# FOLDER=$prefix/||p" "$installed" | tr '\n' ' ')
[ "$made" = "bin share/doc share/doc/pelmar share/doc/pelmar/examples share/man/man1 " ] ||
  fail "the install lists as made: $made"
# The path as a manual page writes it, its hyphens as \-.
line="cp \\-r $(echo "$prefix" | sed 's/-/\\-/g')/share/doc/pelmar/examples board"
grep -Fqx "$line" "$prefix/share/man/man1/pelmar.1" ||
  fail "pelmar.1 does not name the installed examples: $(grep '^cp ' "$prefix/share/man/man1/pelmar.1")"
[ -f "$prefix/share/doc/pelmar/examples/PELMAR.CFG" ] || fail "no example folder"

# Files of others in the same folders stay.
mkdir -p "$prefix/share/doc/other" && echo x >"$prefix/share/doc/other/README" &&
  echo x >"$prefix/bin/other" || exit 1
make_ uninstall INSTALLED="$installed" >"$tmp/uninstall.log" 2>&1 || {
  cat "$tmp/uninstall.log"
  fail "make uninstall failed"
}
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./bin ./bin/other ./share ./share/doc ./share/doc/other ./share/doc/other/README ./share/man " ] ||
  fail "left after uninstall: $left"
[ ! -e "$installed" ] || fail "the list of installed files is still there"

# A second uninstall has nothing to remove, and says so.
make_ uninstall INSTALLED="$installed" >"$tmp/again.log" 2>&1 && fail "a second uninstall succeeded"
grep -q "nothing to uninstall" "$tmp/again.log" || fail "a second uninstall says: $(cat "$tmp/again.log")"

# Installed twice over into a prefix that was not there: the second install keeps the
# folders the first made, and uninstall leaves nothing, the prefix itself included.
fresh=$tmp/fresh/opt/pelmar
mkdir "$tmp/fresh" || exit 1
for n in 1 2; do
  make_ install PREFIX="$fresh" INSTALLED="$installed" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "make install $n into a fresh prefix failed"; }
done
make_ uninstall INSTALLED="$installed" >"$tmp/uninstall.log" 2>&1 ||
  { cat "$tmp/uninstall.log"; fail "make uninstall after two installs failed"; }
[ ! -e "$tmp/fresh/opt" ] || fail "left after two installs and uninstall: $(cd "$tmp/fresh" && find . | sort | tr '\n' ' ')"
[ -d "$tmp/fresh" ] || fail "uninstall removed a folder that was there before the install"

[ "$failed" -eq 0 ] && echo "uninstall: make uninstall removed what make install put in $prefix"
exit "$failed"
