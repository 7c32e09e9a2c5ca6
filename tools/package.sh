#!/bin/sh
# Builds the Debian package of a built release tree with CPack into OUT_DIR and has
# lintian check it. Ends with exit code 1 when either fails or lintian finds an error;
# lintian's warnings are shown.
# Usage: tools/package.sh BUILD_DIR OUT_DIR
set -u
build=$1 out=$2

# The packages of other architectures (those of the ARM builds) stay beside this one.
arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$arch" ] || arch=$(dpkg --print-architecture) || exit 1
mkdir -p "$out" || exit 1
rm -f "$out"/*_"$arch".deb
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack-$arch.log" 2>&1; then
  cat "$out/cpack-$arch.log"
  echo "pelmar: cpack failed"
  exit 1
fi
set -- "$out"/*_"$arch".deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  cat "$out/cpack-$arch.log"
  echo "pelmar: cpack made no single $arch package in $out"
  exit 1
fi
deb=$1

# lintian's only remark on stderr, when run as root, is that it should not be.
lintian "$deb" 2>"$out/lintian-$arch.log"
status=$?
grep -v '^running with root privileges is not recommended!$' "$out/lintian-$arch.log"
if [ "$status" -ne 0 ]; then
  echo "pelmar: lintian finds errors in $deb"
  exit 1
fi
echo "pelmar: $deb (lintian: no error)"
