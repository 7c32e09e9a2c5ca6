#!/bin/sh
# Builds the Windows zip twice, as `make package-windows` does, in two clones of the source
# checkout at two different paths, and checks that the two zips are the same byte for byte,
# and the same as the zip of the build tree BUILD_DIR. The clones are of the checkout's last
# commit, with its uncommitted changes and new files put in, so that the tree as it stands
# is what is built. Ends with exit code 77 (skipped) where git, zip or unzip is missing or
# SOURCE_DIR is no git checkout.
# Usage: package_windows_repro_test.sh SOURCE_DIR BUILD_DIR
set -u
source=$1 build=$2
jobs=${PELMAR_REPRO_JOBS:-4}

for tool in git zip unzip; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "package-windows-repro: skipped: $tool is missing"
    exit 77
  }
done
git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1 || {
  echo "package-windows-repro: skipped: $source is no git checkout"
  exit 77
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package-windows-repro-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

# The checkout as it stands: its last commit, its changes to tracked files, its new files.
git -C "$source" diff --binary HEAD >"$tmp/changes.diff" || exit 1
git -C "$source" ls-files -z --others --exclude-standard >"$tmp/new-files" || exit 1

# Two clones under different paths, each built and packed on its own.
for clone in first "second clone"; do
  dir=$tmp/$clone
  git clone -q --no-hardlinks "$source" "$dir" || exit 1
  if [ -s "$tmp/changes.diff" ]; then
    git -C "$dir" apply --binary "$tmp/changes.diff" || exit 1
  fi
  if [ -s "$tmp/new-files" ]; then
    (cd "$source" && xargs -0 cp --parents -t "$dir") <"$tmp/new-files" || exit 1
  fi
  (cd "$dir" && cmake --preset windows >"$tmp/configure.log" 2>&1 &&
    cmake --build --preset windows -j "$jobs" --target pelmar pelmar-check pelmar-view \
      >"$tmp/build.log" 2>&1) || {
    cat "$tmp/configure.log" "$tmp/build.log"
    echo "package-windows-repro: building the clone in $dir failed"
    exit 1
  }
  (cd "$dir" && sh tools/package_windows.sh build/windows build/package >"$tmp/package.log" 2>&1) || {
    cat "$tmp/package.log"
    echo "package-windows-repro: packing the clone in $dir failed"
    exit 1
  }
done
sh "$source/tools/package_windows.sh" "$build" "$tmp/tree" >"$tmp/package.log" 2>&1 || {
  cat "$tmp/package.log"
  echo "package-windows-repro: packing $build failed"
  exit 1
}

failed=0
# Names the entries in which two zips differ.
compare() {
  cmp -s "$1" "$2" && return 0
  failed=1
  echo "package-windows-repro: $1 and $2 differ:"
  rm -rf "$tmp/a" "$tmp/b"
  unzip -q "$1" -d "$tmp/a" && unzip -q "$2" -d "$tmp/b" && diff -r "$tmp/a" "$tmp/b"
  unzip -Zv "$1" >"$tmp/a.list" 2>&1
  unzip -Zv "$2" >"$tmp/b.list" 2>&1
  diff "$tmp/a.list" "$tmp/b.list" | head -n 20
}
set -- "$tmp/first/build/package"/*.zip
first=$1
set -- "$tmp/second clone/build/package"/*.zip
second=$1
set -- "$tmp/tree"/*.zip
tree=$1
for zip in "$first" "$second" "$tree"; do
  [ -f "$zip" ] || {
    echo "package-windows-repro: no zip $zip"
    exit 1
  }
done
compare "$first" "$second"
compare "$first" "$tree"
[ "$failed" -eq 0 ] && echo "package-windows-repro: two clones and $build give the same $(basename "$first")"
exit "$failed"
