#!/bin/sh
# The Windows pelmar.exe, under wine, writes a generated board list of 200,000 lines into
# the same display file, byte for byte, as the shell pipeline of bench/pipeline.sh does
# (which the Linux build is checked against in make bench).
# Usage: tools/windows_output_test.sh WINE PELMAR_EXE
set -eu
export LC_ALL=C
wine=$1
pelmar=$2
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-windows-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/windows" "$work/pipeline"

# Flagged and unflagged boards of four area codes, some with a telephone number that has no
# "-" (left out), registration numbers out of order, so that sorting has work to do.
mawk 'BEGIN {
  for (i = 0; i < 200000; i++) {
    area = substr("212415312617", (i % 4) * 3 + 1, 3)
    tel = (i % 97 == 0) ? sprintf("%s5550%05d", area, i % 100000) \
                        : sprintf("%s-555-%04d", area, i % 10000)
    flag = (i % 5 == 0) ? " " : "*"
    printf "%-33s %04d  %-12s %s      %-5s\r\n", sprintf("Board %06d of the list", i),
        (i * 7919) % 10000, tel, flag, (i % 3 == 0) ? "14400" : "9600"
  }
}' >"$work/windows/BOARDS.LST"
printf 'BOARDS.LST\r\nSUPPORT\r\n212\r\n415\r\n617\r\n' >"$work/windows/PELMAR.CFG"
cp "$work/windows/BOARDS.LST" "$work/windows/PELMAR.CFG" "$work/pipeline/"

(cd "$work/pipeline" && sh "$top/bench/pipeline.sh")
(cd "$work/windows" && ${PELMAR_RUNNER:-} "$wine" "$pelmar" >/dev/null)
cmp "$work/pipeline/SUPPORT.BBS" "$work/windows/SUPPORT.BBS"
echo "pelmar.exe: $(wc -c <"$work/windows/SUPPORT.BBS") bytes, the same as the pipeline's"
