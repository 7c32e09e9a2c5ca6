#!/bin/sh
# Times pelmar, on all cores and pinned to two, against the same job done by shell
# pipelines (pipeline.sh, and pipeline_parallel.sh on all cores) and against the file I/O
# the program's design needs (pelmar_io_floor), on generated board lists; then times three
# settings that could make a run far slower than its size suggests, each against an
# ordinary twin, and at 1,000,000 and 10,000,000 lines the cost of flushing the display
# file to the disk before it replaces last night's. Prints a table of medians and ratios.
#
# The commands of one size are run in turn, once each, and that round is repeated, so
# that a change in the machine's load falls on all of them alike. Each timed run starts
# in a folder holding only PELMAR.CFG and the board list, and the display file it writes
# is removed after it, untimed, so that no run waits for the disk to take an earlier run's
# output.
#   bench/run.sh BUILD_DIR        e.g. bench/run.sh build/release
# Settings from the environment:
#   PELMAR_BENCH_SIZES  board-list lines to run (default "1000 100000 1000000 10000000")
#   PELMAR_BENCH_RUNS   timed runs of each command per size (default 5; 3 at 10,000,000)
#   PELMAR_BENCH_SMALL_RUNS  timed runs on the example list (default 51)
#   PELMAR_BENCH_CLIFF_LINES lines of the list the three settings are tried on (default
#                       100000; 0 leaves them out)
#   PELMAR_BENCH_CLIFF_RUNS  timed runs of each setting and its twin (default 5)
#   PELMAR_BENCH_FLUSH_RUNS  timed runs with and without the flush, at each of the sizes
#                       1000000 and 10000000 that PELMAR_BENCH_SIZES holds (default 5)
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
cliff_lines=${PELMAR_BENCH_CLIFF_LINES:-100000}
cliff_runs=${PELMAR_BENCH_CLIFF_RUNS:-5}
flush_runs=${PELMAR_BENCH_FLUSH_RUNS:-5}
no_flush=$build/bench/libpelmar_no_flush.so
cores=$(nproc)

for tool in "$pelmar" "$gen" "$timer" "$floor" "$no_flush"; do
  [ -x "$tool" ] || { echo "$0: $tool is missing; build the release preset first" >&2; exit 1; }
done
for tool in mawk sort split xargs cmp; do
  command -v $tool >/dev/null 2>&1 || { echo "$0: $tool is missing" >&2; exit 1; }
done
# The program pinned to two cores, where the machine has them.
if [ "$cores" -ge 2 ] && command -v taskset >/dev/null 2>&1; then two_cores=yes; else two_cores=; fi

mkdir -p "$out/lists" "$out/runs"
results=$out/results.txt
sizes_file=$out/sizes.txt
: >"$results"
: >"$sizes_file"

# need_disk KIB: stops unless that much is free under build/bench/.
need_disk() {
  avail=$(df -Pk "$out" | awk 'NR == 2 { print $4 }')
  [ "$avail" -gt "$1" ] || { echo "$0: not enough free disk under $out" >&2; exit 1; }
}

# kept PATH COMMAND...: makes PATH with COMMAND (which writes PATH) unless it was made
# before by the same generator. The ".done" mark shows it is complete and which generator
# made it; a changed generator makes the file again.
kept() {
  path=$1
  shift
  maker=$(cksum <"$gen")
  if [ "$(cat "$path.done" 2>/dev/null)" != "$maker" ]; then
    rm -f "$path.done"
    "$@"
    sync "$path"
    echo "$maker" >"$path.done"
  fi
}

# A board list of N lines, made once and kept.
board_list() {
  list=$out/lists/B$1.LST
  need_disk $(( $1 / 1024 * 70 * 8 ))   # the list and what its runs write, in KiB
  kept "$list" "$gen" "$1" "$list"
  echo "$list"
}

# make_folder DIR AREAS LIST: a run folder with PELMAR.CFG for area list AREAS ("0" or
# "20") and the board list LIST.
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
# is not still taking one command's output while the next is timed. With pin set to
# "taskset -c 0,1", the timer and so the command run on those two cores; the timer is
# pinned rather than the command so that taskset's own start is not timed.
pin=
time_run() {
  label="$1 $2 $3" dir=$4 output=$4/$5
  rm -f "$output"
  shift 5
  set -- $($pin "$timer" "$dir" "$@")
  rm -f "$output"
  [ "$5" = 0 ] || { echo "$0: $label failed in $dir (exit $5)" >&2; exit 1; }
  echo "$label $1 $2 $3 $4" >>"$results"
}

runs_for() {
  if [ -n "${PELMAR_BENCH_RUNS:-}" ]; then echo "$PELMAR_BENCH_RUNS"
  elif [ "$1" -ge 10000000 ]; then echo 3
  else echo 5; fi
}

# same_display WHAT DIR: stops unless the display file in DIR is the program's, which is
# in $base/program, and removes it.
same_display() {
  if ! cmp "$base/program/SUPPORT.BBS" "$2/SUPPORT.BBS"; then
    echo "$0: the program and $1 wrote different display files ($size, $areas)" >&2
    exit 1
  fi
  rm "$2/SUPPORT.BBS"
}

bench_size() {
  size=$1 areas=$2 list=$3
  base=$out/runs/$size-$areas
  for folder in program two-cores pipeline parallel floor; do
    make_folder "$base/$folder" "$areas" "$list"
  done

  # One untimed run of each, which also shows that all write the same display file.
  (cd "$base/program" && "$pelmar" >/dev/null)
  if [ -n "$two_cores" ]; then
    (cd "$base/two-cores" && taskset -c 0,1 "$pelmar" >/dev/null)
    same_display "the program on two cores" "$base/two-cores"
  fi
  (cd "$base/parallel" && sh "$bench/pipeline_parallel.sh")
  same_display "the parallel pipeline" "$base/parallel"
  (cd "$base/pipeline" && KEEP_SORTED=sorted.txt sh "$bench/pipeline.sh")
  same_display "the pipeline" "$base/pipeline"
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
    if [ -n "$two_cores" ]; then
      pin="taskset -c 0,1"
      time_run "$size" "$areas" program-2 "$base/program" SUPPORT.BBS "$pelmar"
      pin=
    fi
    time_run "$size" "$areas" pipeline "$base/pipeline" SUPPORT.BBS sh "$bench/pipeline.sh"
    time_run "$size" "$areas" parallel "$base/parallel" SUPPORT.BBS \
      sh "$bench/pipeline_parallel.sh"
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

# padded_with_lines PATH LIST: LIST followed by about 100 MB (1,500,000 lines) of
# ordinary boards without the support flag.
padded_with_lines() {
  "$gen" 1500000 "$1.tmp" 7
  {
    cat "$2"
    mawk 'BEGIN { RS = ORS = "\r\n" }
      substr($0, 54, 1) == "*" { $0 = substr($0, 1, 53) " " substr($0, 55) }
      { print }' "$1.tmp"
  } >"$1"
  rm "$1.tmp"
}

# padded_with_nuls PATH LIST PADDED: LIST followed by NUL bytes, as long as PADDED.
padded_with_nuls() {
  { cat "$2"; head -c $(( $(wc -c <"$3") - $(wc -c <"$2") )) /dev/zero; } >"$1"
}

# cliff NAME RUNS: times $base/case and $base/twin in turn, after checking that both
# write the same display file.
cliff() {
  (cd "$base/twin" && "$pelmar" >/dev/null)
  (cd "$base/case" && "$pelmar" >/dev/null)
  if ! cmp "$base/twin/SUPPORT.BBS" "$base/case/SUPPORT.BBS"; then
    echo "$0: the $1 case and its twin wrote different display files" >&2
    exit 1
  fi
  echo "cliff $1 $cliff_lines 0" >>"$sizes_file"
  i=0
  while [ $i -lt "$2" ]; do
    time_run cliff "$1" case "$base/case" SUPPORT.BBS "$pelmar"
    time_run cliff "$1" twin "$base/twin" SUPPORT.BBS "$pelmar"
    i=$((i + 1))
  done
  rm -rf "$base"
}

# Three settings, each against the same list in an ordinary one: an area list led by
# 100,000 codes that no board has; the list followed by NUL bytes instead of unflagged
# lines; and a folder that holds 100,000 other files.
bench_cliffs() {
  list=$(board_list "$1")
  base=$out/runs/cliff
  need_disk 400000
  lines_padded=$out/lists/B$1-PAD.LST nuls_padded=$out/lists/B$1-NUL.LST
  kept "$lines_padded" padded_with_lines "$lines_padded" "$list"
  kept "$nuls_padded" padded_with_nuls "$nuls_padded" "$list" "$lines_padded"

  echo "$1 lines: 100,000 area codes that match nothing ..." >&2
  make_folder "$base/twin" 20 "$list"
  make_folder "$base/case" 20 "$list"
  # The generated lists have area codes from 201 to 989 only, and a match that spans
  # entries holds a comma, so none of these ever matches.
  {
    printf 'BOARDS.LST\r\nSUPPORT\r\n'
    mawk 'BEGIN { for (i = 0; i < 100000; i++) printf "%03d\r\n", i % 200 }'
    "$gen" --areas 20
  } >"$base/case/PELMAR.CFG"
  cliff areas "$2"

  echo "$1 lines: 100 MB of NUL bytes ..." >&2
  make_folder "$base/twin" 0 "$lines_padded"
  make_folder "$base/case" 0 "$nuls_padded"
  cliff nul "$2"

  echo "$1 lines: 100,000 other files in the folder ..." >&2
  make_folder "$base/twin" 0 "$list"
  make_folder "$base/case" 0 "$list"
  (cd "$base/case" && seq -f 'F%07.0f.DAT' 1 100000 | xargs touch)
  cliff folder "$2"
}

# bench_flush LINES RUNS: a nightly run, which replaces last night's display file and
# flushes the new one to the disk before the rename (and the folder after it), against the
# same program with fsync preloaded away (no_flush.cc), in turn. Both keep their display
# file from one run to the next, as a sysop's folder does. Each run starts with nothing
# left to write (`sync`, untimed): the twin's display file, never flushed, would otherwise
# go to the disk while the next run works, and count against it.
bench_flush() {
  list=$(board_list "$1")
  base=$out/runs/flush
  make_folder "$base/case" 0 "$list"
  make_folder "$base/twin" 0 "$list"
  (cd "$base/case" && "$pelmar" >/dev/null)
  (cd "$base/twin" && env LD_PRELOAD="$no_flush" "$pelmar" >/dev/null)
  if ! cmp "$base/twin/SUPPORT.BBS" "$base/case/SUPPORT.BBS"; then
    echo "$0: the runs with and without the flush wrote different display files" >&2
    exit 1
  fi
  echo "cliff flush$1 $1 0" >>"$sizes_file"
  i=0
  while [ $i -lt "$2" ]; do
    sync
    time_run cliff "flush$1" case "$base/case" - env "$pelmar"
    sync
    time_run cliff "flush$1" twin "$base/twin" - env LD_PRELOAD="$no_flush" "$pelmar"
    i=$((i + 1))
  done
  rm -rf "$base"
}

echo "pelmar benchmark: $cores cores, $(uname -sr); lists in $out/lists" >&2
echo "example list ..." >&2
bench_example
for size in $sizes; do
  list=$(board_list "$size")
  for areas in 0 20; do
    echo "$size lines, AreaList $areas ..." >&2
    bench_size "$size" "$areas" "$list"
  done
done
[ "$cliff_lines" = 0 ] || bench_cliffs "$cliff_lines" "$cliff_runs"
for size in $sizes; do
  case $size in
    1000000 | 10000000)
      echo "$size lines: the display file flushed before it replaces the old one ..." >&2
      bench_flush "$size" "$flush_runs"
      ;;
  esac
done

sh "$bench/report.sh" "$results" "$sizes_file"
