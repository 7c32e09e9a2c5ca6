#!/bin/sh
# `make install` into a real prefix and `make install DESTDIR=...` with the same prefix,
# side by side: `make uninstall` of either removes its own files and leaves the other's
# whole, byte for byte; an uninstall given another DESTDIR than its install's removes
# nothing.
# Usage: destdir_test.sh SOURCE_DIR
set -u
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-destdir-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/real/usr
stage=$tmp/stage
failed=0
fail() {
  echo "destdir: $*"
  failed=1
}
# Run from make test as well: the inner make is a make of its own.
make_() { env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$source" "$@" </dev/null >"$tmp/make.log" 2>&1; }
# Every file under a folder with its checksum, for comparing trees.
tree() { (cd "$1" 2>/dev/null && find . ! -type d -exec sha256sum {} + | sort -k 2); }

install_both() {
  make_ install PREFIX="$prefix" INSTALLED="$tmp/real.txt" || { cat "$tmp/make.log"; exit 1; }
  make_ install PREFIX="$prefix" DESTDIR="$stage" INSTALLED="$tmp/stage.txt" ||
    { cat "$tmp/make.log"; exit 1; }
}

install_both
[ -x "$prefix/bin/pelmar" ] || fail "the real install has no bin/pelmar"
[ -x "$stage$prefix/bin/pelmar" ] || fail "the DESTDIR install has no bin/pelmar"
real=$(tree "$prefix")
staged=$(tree "$stage$prefix")
[ -n "$real" ] && [ "$real" = "$staged" ] || fail "the two installs differ"

# Another DESTDIR than the install's: refused, nothing removed.
make_ uninstall INSTALLED="$tmp/stage.txt" DESTDIR="$tmp/elsewhere" &&
  fail "an uninstall with another DESTDIR succeeded"
# CMake folds a long message over lines.
tr '\n' ' ' <"$tmp/make.log" | tr -s ' ' | grep -q "had DESTDIR $stage, not $tmp/elsewhere" ||
  fail "an uninstall with another DESTDIR says: $(cat "$tmp/make.log")"
[ "$(tree "$stage$prefix")" = "$staged" ] || fail "a refused uninstall removed files"

# The DESTDIR one goes; the real one stays whole.
make_ uninstall INSTALLED="$tmp/stage.txt" DESTDIR="$stage" || fail "uninstall: $(cat "$tmp/make.log")"
[ -z "$(tree "$stage$prefix")" ] || fail "left under DESTDIR: $(tree "$stage$prefix")"
[ "$(tree "$prefix")" = "$real" ] || fail "uninstalling the DESTDIR install touched the real one"

# And the other way round, without naming a DESTDIR.
make_ install PREFIX="$prefix" DESTDIR="$stage" INSTALLED="$tmp/stage.txt" ||
  { cat "$tmp/make.log"; exit 1; }
make_ uninstall INSTALLED="$tmp/real.txt" || fail "uninstall: $(cat "$tmp/make.log")"
[ -z "$(tree "$prefix")" ] || fail "left under the prefix: $(tree "$prefix")"
[ "$(tree "$stage$prefix")" = "$staged" ] || fail "uninstalling the real install touched DESTDIR's"

[ "$failed" -eq 0 ] && echo "destdir: each uninstall removed its own install and left the other whole"
exit "$failed"
