#!/bin/bash
# Runs clang-tidy (checks in .clang-tidy) on the sources of src/ and fuzz/ compiled in the
# build folder $1, which holds compile_commands.json, and on the sources that only the
# Windows build compiles (*_win32.cc, windows_*.cc), as mingw-w64 compiles them, in a folder
# of their own under $1. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
# The fuzz targets are built by clang in a folder of their own; their commands are added so
# that clang-tidy sees them too.
fuzz_build=$build/fuzz
cmake -S fuzz -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
python3 - "$build/compile_commands.json" "$fuzz_build/compile_commands.json" <<'PY'
import json, sys
main, fuzz = sys.argv[1], sys.argv[2]
entries = json.load(open(main))
seen = {e["file"] for e in entries}
entries += [e for e in json.load(open(fuzz)) if e["file"] not in seen and "/fuzz/" in e["file"]]
json.dump(entries, open(main, "w"))
PY
# The Windows sources as the cross compiler builds them: clang-tidy takes the mingw-w64
# target, and the C++ library and Windows headers from the cross compiler's own search list
# (clang finds no C++ library in a gcc folder named like 12-posix by itself).
windows_build=$build/windows
# The toolchain is a folder's first configuration's alone (CMake warns of it given again).
toolchain=()
[ -f "$windows_build/CMakeCache.txt" ] || toolchain=(--toolchain cmake/mingw-w64.cmake)
cmake -S . -B "$windows_build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DBUILD_TESTING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
windows_args=(-extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-nostdinc++)
while read -r folder; do
  case $folder in
    */include/c++* | */x86_64-w64-mingw32/include) windows_args+=("-extra-arg=-isystem$folder") ;;
  esac
done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search list/{s/^ //p}' |
  xargs -n 1 realpath -m)

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/src/" "$PWD/fuzz/" >"$log" 2>&1 &&
  run-clang-tidy -p "$windows_build" -j "$(nproc)" -quiet "${windows_args[@]}" \
    "$PWD/src/.*_win32\.cc$" "$PWD/src/.*/windows_[a-z_]*\.cc$" >>"$log" 2>&1 &&
  ! grep -qE '(warning|error): ' "$log"; then
  echo "lint: clang-tidy found nothing in src/ and fuzz/, nor in the Windows sources"
else
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u
  echo "lint: clang-tidy findings above" >&2
  exit 1
fi
