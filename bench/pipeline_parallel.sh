#!/bin/sh
# pipeline.sh's job spread over the cores, as a sysop could do it with standard tools:
# split cuts the board list into K byte ranges at line ends and K copies of the same
# mawk selection run at once, each putting its boards into buckets by the first two
# digits of the area code; the buckets are sorted at once (xargs -P), then formatted at
# once, each told the row number of its first board; cat joins the parts in order.
# K is the number of cores (nproc) unless PIPELINE_JOBS says otherwise. Run it in a folder
# that holds PELMAR.CFG; it writes the display file there and leaves nothing else behind.
# Clean lists only, as for pipeline.sh; and every selected area code begins with two
# digits (it stops with a message otherwise).
set -eu
export LC_ALL=C
. "$(dirname "$0")/pipeline_common.sh"
jobs=${PIPELINE_JOBS:-$(nproc)}
work=pipeline.$$.parts
parts=$work/parts
trap 'rm -rf "$work"' EXIT
mkdir "$work" "$parts"

read_settings

# Selection: bucket XX of byte range I is $parts/XX.I.
pids=
i=1
while [ "$i" -le "$jobs" ]; do
  split -n "l/$i/$jobs" "$list" | mawk -v buckets="$parts" -v part="$i" "$select_program" &
  pids="$pids $!"
  i=$((i + 1))
done
failed=0
for pid in $pids; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { echo "pipeline: selection failed" >&2; exit 1; }

# The buckets in order of their names, which is the order of their lines; each sorted
# into $parts/XX.
ls "$parts" | sed 's/\..*//' | sort -u >"$work/buckets"
xargs -r -P "$jobs" -n 1 sh -c 'sort -o "$1/$2" "$1/$2".*' sh "$parts" <"$work/buckets"

# Row numbers: bucket XX's first board is the one after all boards of earlier buckets.
# "XX first" for each bucket, and the number of boards.
(cd "$parts" && xargs -r wc -l) <"$work/buckets" |
  mawk '$2 != "total" { print $2, first + 1; first += $1 } END { print "boards", first + 0 }' \
    >"$work/rows"
boards=$(sed -n 's/^boards //p' "$work/rows")

# Formatting: bucket XX's part of the display file is $parts/XX.bbs.
export format_program boards
sed '/^boards /d' "$work/rows" |
  xargs -r -P "$jobs" -n 2 sh -c \
    'mawk -v boards="$boards" -v first="$3" "$format_program" "$1/$2" >"$1/$2.bbs"' sh "$parts"
sed 's/$/.bbs/' "$work/buckets" | (cd "$parts" && xargs -r cat) >"$base.BBS"
