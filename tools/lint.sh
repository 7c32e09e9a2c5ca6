#!/bin/bash
# Runs clang-tidy (checks in .clang-tidy) on the sources of src/ and fuzz/ compiled in the
# build folder $1, which holds compile_commands.json. Fails on any finding.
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/src/" "$PWD/fuzz/" >"$log" 2>&1 &&
  ! grep -qE '(warning|error): ' "$log"; then
  echo "lint: clang-tidy found nothing in src/ and fuzz/"
else
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u
  echo "lint: clang-tidy findings above" >&2
  exit 1
fi
