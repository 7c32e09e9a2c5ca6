#!/bin/sh
# Builds the fuzz targets with clang in build/fuzz and runs each for SECONDS seconds
# (default 60), starting from a copy of its corpus in fuzz/corpus/. Ends with exit code 1
# when a target finds a fault; the input that shows it is kept in build/fuzz/findings/.
# Usage: fuzz/run.sh [SECONDS]
set -u
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz

# With FUZZ_OPTIONAL set (make test outside CI) a missing fuzzer toolchain skips the runs.
missing() {
  if [ -n "${FUZZ_OPTIONAL:-}" ]; then
    echo "pelmar: fuzzing skipped: $1 is missing; install the Debian packages: clang libclang-rt-14-dev"
    exit 0
  fi
  echo "pelmar: $1 is missing; install the Debian packages: clang libclang-rt-14-dev"
  exit 1
}
command -v clang++ >/dev/null 2>&1 || missing clang++
ls "$(clang++ -print-resource-dir)"/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
  missing "the libFuzzer runtime"

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$build" || exit 1

mkdir -p "$build/findings"
status=0
for target in line_reader file_name config run; do
  case $target in
    file_name) max_len=300 ;;
    config) max_len=2048 ;;
    run) max_len=16384 ;;
    *) max_len=4096 ;;
  esac
  corpus=$build/corpus/$target
  log=$build/$target.log
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  # Paths are absolute: a target works in a temporary folder of its own.
  if "$build/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), no finding"
  else
    tail -n 40 "$log"
    echo "fuzz: $target found a fault; the whole log is $log"
    status=1
  fi
done
exit $status
