#!/bin/sh
# Times pelmar against the same job done by a shell pipeline (pipeline.sh) and against the
# file I/O the program's design needs (pelmar_io_floor), on generated board lists, and
# prints a table of medians and ratios. Each timed run starts in a folder holding only
# PELMAR.CFG and the board list, and the display file it writes is removed after it,
# untimed, so that no run waits for the disk to take an earlier run's output.
#   bench/run.sh BUILD_DIR        e.g. bench/run.sh build/release
# Settings from the environment:
#   PELMAR_BENCH_SIZES  board-list lines to run (default "1000 100000 1000000 10000000")
#   PELMAR_BENCH_RUNS   timed runs of each command per size (default 5; 3 at 10,000,000)
#   PELMAR_BENCH_SMALL_RUNS  timed runs on the example list (default 51)
# Generated lists are kept in build/bench/lists/ for later runs; the runs' folders are in
# build/bench/runs/ and are emptied after each size. Results: build/bench/results.txt.
set -eu

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
out=$root/build/bench
pelmar=$build/pelmar
gen=$build/bench/pelmar_boardgen
timer=$build/bench/pelmar_timer
floor=$build/bench/pelmar_io_floor
sizes=${PELMAR_BENCH_SIZES:-"1000 100000 1000000 10000000"}
small_runs=${PELMAR_BENCH_SMALL_RUNS:-51}

for tool in "$pelmar" "$gen" "$timer" "$floor"; do
  [ -x "$tool" ] || { echo "$0: $tool is missing; build the release preset first" >&2; exit 1; }
done
for tool in mawk sort cmp; do
  command -v $tool >/dev/null 2>&1 || { echo "$0: $tool is missing" >&2; exit 1; }
done

mkdir -p "$out/lists" "$out/runs"
results=$out/results.txt
sizes_file=$out/sizes.txt
: >"$results"
: >"$sizes_file"

# A board list of N lines, made once and kept. The ".done" mark shows it is complete and
# which generator made it; a changed generator makes the list again.
board_list() {
  list=$out/lists/B$1.LST
  maker=$(cksum <"$gen")
  avail=$(df -Pk "$out" | awk 'NR == 2 { print $4 }')
  need=$(( $1 / 1024 * 70 * 8 ))   # the list and what its runs write, in KiB
  [ "$avail" -gt "$need" ] || { echo "$0: not enough free disk for $1 lines" >&2; exit 1; }
  if [ "$(cat "$list.done" 2>/dev/null)" != "$maker" ]; then
    rm -f "$list.done"
    "$gen" "$1" "$list"
    sync "$list"
    echo "$maker" >"$list.done"
  fi
  echo "$list"
}

# A run folder: PELMAR.CFG for area list $2 ("0" or "20") and the board list $3.
make_folder() {
  rm -rf "$1"
  mkdir -p "$1"
  ln -s "$3" "$1/BOARDS.LST"
  {
    printf 'BOARDS.LST\r\nSUPPORT\r\n'
    if [ "$2" = 0 ]; then printf '0\r\n'; else "$gen" --areas 20; fi
  } >"$1/PELMAR.CFG"
}

# time_run SIZE AREAS NAME DIR OUTPUT COMMAND...: one timed run in DIR, appended to the
# results. The display file OUTPUT is removed before and after, untimed, so that the disk
# is not still taking one command's output while the next is timed.
time_run() {
  label="$1 $2 $3" dir=$4 output=$4/$5
  rm -f "$output"
  shift 5
  set -- $("$timer" "$dir" "$@")
  rm -f "$output"
  [ "$5" = 0 ] || { echo "$0: $label failed in $dir (exit $5)" >&2; exit 1; }
  echo "$label $1 $2 $3 $4" >>"$results"
}

runs_for() {
  if [ -n "${PELMAR_BENCH_RUNS:-}" ]; then echo "$PELMAR_BENCH_RUNS"
  elif [ "$1" -ge 10000000 ]; then echo 3
  else echo 5; fi
}

bench_size() {
  size=$1 areas=$2 list=$3
  base=$out/runs/$size-$areas
  make_folder "$base/program" "$areas" "$list"
  make_folder "$base/pipeline" "$areas" "$list"
  make_folder "$base/floor" "$areas" "$list"

  # One untimed run of each, which also shows that both write the same display file.
  (cd "$base/program" && "$pelmar" >/dev/null)
  (cd "$base/pipeline" && KEEP_SORTED=sorted.txt sh "$bench/pipeline.sh")
  if ! cmp "$base/program/SUPPORT.BBS" "$base/pipeline/SUPPORT.BBS"; then
    echo "$0: the program and the pipeline wrote different display files ($size, $areas)" >&2
    exit 1
  fi
  boards=$(wc -l <"$base/pipeline/sorted.txt")
  # OUTPLM.BAK holds the same lines with CR LF instead of LF.
  work_bytes=$(( $(wc -c <"$base/pipeline/sorted.txt") + boards ))
  rm "$base/pipeline/sorted.txt"
  display_bytes=$(wc -c <"$base/program/SUPPORT.BBS")
  echo "$size $areas $boards $work_bytes" >>"$sizes_file"

  runs=$(runs_for "$size")
  i=0
  while [ $i -lt "$runs" ]; do
    time_run "$size" "$areas" program "$base/program" SUPPORT.BBS "$pelmar"
    time_run "$size" "$areas" pipeline "$base/pipeline" SUPPORT.BBS sh "$bench/pipeline.sh"
    time_run "$size" "$areas" floor "$base/floor" FLOOR.BBS "$floor" BOARDS.LST \
      "$work_bytes" $((boards * 128)) "$display_bytes"
    i=$((i + 1))
  done
  rm -rf "$base"
}

# The example list: start-up cost, against cat on the same list.
bench_example() {
  base=$out/runs/example
  rm -rf "$base"
  mkdir -p "$base/program" "$base/pipeline"
  cp "$root/example/"* "$base/program/"
  cp "$root/example/"* "$base/pipeline/"
  (cd "$base/program" && "$pelmar" >/dev/null)
  (cd "$base/pipeline" && KEEP_SORTED=sorted.txt sh "$bench/pipeline.sh")
  cmp "$base/program/SUPPORT.BBS" "$base/pipeline/SUPPORT.BBS"
  boards=$(wc -l <"$base/pipeline/sorted.txt")
  work_bytes=$(( $(wc -c <"$base/pipeline/sorted.txt") + boards ))
  rm "$base/pipeline/sorted.txt"
  lines=$(awk 'END { print NR }' "$root/example/BOARDS.LST")
  echo "$lines example $boards $work_bytes" >>"$sizes_file"
  i=0
  while [ $i -lt "$small_runs" ]; do
    time_run "$lines" example program "$base/program" SUPPORT.BBS "$pelmar"
    time_run "$lines" example cat "$base/program" - cat BOARDS.LST
    time_run "$lines" example pipeline "$base/pipeline" SUPPORT.BBS sh "$bench/pipeline.sh"
    i=$((i + 1))
  done
  rm -rf "$base"
}

echo "pelmar benchmark: $(nproc) cores, $(uname -sr); lists in $out/lists" >&2
echo "example list ..." >&2
bench_example
for size in $sizes; do
  list=$(board_list "$size")
  for areas in 0 20; do
    echo "$size lines, AreaList $areas ..." >&2
    bench_size "$size" "$areas" "$list"
  done
done

sh "$bench/report.sh" "$results" "$sizes_file"
