#!/bin/sh
# Installs a build into a fresh prefix and checks that the tree holds the programs, their
# manual pages and the example folder, and that the installed programs run.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1 build=$2 source=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-install-XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
  echo "install tree: $*"
  failed=1
}

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "install tree: cmake --install failed"
  exit 1
}
rm -f "$prefix.log"

for program in bin/pelmar bin/pelmar-check bin/pelmar-view; do
  [ -x "$prefix/$program" ] || fail "$program is missing or not executable"
done
for page in pelmar pelmar-check pelmar-view; do
  file=$prefix/share/man/man1/$page.1
  if [ ! -f "$file" ]; then
    fail "share/man/man1/$page.1 is missing"
  elif command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$file" 2>&1)
    [ -z "$warnings" ] || fail "$page.1 does not format cleanly: $warnings"
  fi
done
examples=$prefix/share/doc/pelmar/examples
for file in "$source"/example/*; do
  name=$(basename "$file")
  cmp -s "$file" "$examples/$name" || fail "share/doc/pelmar/examples/$name is missing or differs"
done
unexpected=$(cd "$prefix" && find . -type f | sort | grep -v \
  -e '^./bin/pelmar$' -e '^./bin/pelmar-check$' -e '^./bin/pelmar-view$' \
  -e '^./share/man/man1/pelmar\.1$' -e '^./share/man/man1/pelmar-check\.1$' \
  -e '^./share/man/man1/pelmar-view\.1$' \
  -e '^./share/doc/pelmar/examples/')
[ -z "$unexpected" ] || fail "files that do not belong: $unexpected"

# The installed programs work on the installed example.
run=$prefix/run
mkdir "$run" && cp "$examples"/* "$run"/ || fail "cannot copy the examples"
"$prefix/bin/pelmar-check" "$run" | grep -q '^40 lines read: 29 boards listed' ||
  fail "installed pelmar-check does not explain the example"
(cd "$run" && "$prefix/bin/pelmar" </dev/null >/dev/null 2>&1) || fail "installed pelmar failed"
[ -f "$run/SUPPORT.BBS" ] || fail "installed pelmar wrote no SUPPORT.BBS"
"$prefix/bin/pelmar-view" --plain "$run/SUPPORT.BBS" | grep -q 'Korvan Support Boards' ||
  fail "installed pelmar-view does not show the example"

[ "$failed" -eq 0 ] && echo "install tree: all present"
exit "$failed"
