#!/bin/sh
# The sysop's way of doing pelmar's job with standard tools: mawk picks the support
# boards of the configured areas, GNU sort orders them, and mawk writes the display file.
# Run it in a folder that holds PELMAR.CFG; it writes the display file there and leaves
# nothing else behind. Clean lists only: lines end in CR LF, CR or LF (mixed or not), with
# no NUL or Ctrl-Z bytes.
# With KEEP_SORTED set, the sorted lines are left in the file it names.
set -eu
export LC_ALL=C
. "$(dirname "$0")/pipeline_common.sh"
sorted=pipeline.$$.sorted
trap 'rm -f "$sorted"' EXIT

read_settings
mawk "$select_program" "$list" | sort >"$sorted"
boards=$(wc -l <"$sorted")
mawk -v boards="$boards" -v first=1 "$format_program" "$sorted" >"$base.BBS"

if [ -n "${KEEP_SORTED:-}" ]; then mv "$sorted" "$KEEP_SORTED"; fi
