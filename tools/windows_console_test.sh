#!/bin/sh
# The Windows programs on a console, under wine: wine on a pseudo-terminal (a tmux pane) gives
# a program a real console, which the pane then shows. In fresh folders, one case after the
# other: a failed run shows the title in its colours, the report and "Hit any key to return
# to system", and ends with exit status 1 only once a key is typed; Ctrl-C at that wait is a
# key too; a good run shows the coloured title and ends without waiting; pelmar-check.exe and
# pelmar-view.exe write letters beyond ASCII and glyphs to the console as they are. Ends with
# exit code 77 (skipped) when tmux is missing.
# Usage: windows_console_test.sh WINE BUILD_DIR SOURCE_DIR (with WINEPREFIX set)
set -u
wine=$1 build=$2 source=$3

command -v tmux >/dev/null 2>&1 || {
  echo "windows-console: skipped: tmux is missing (make test installs it: tools/setup.sh windows)"
  exit 77
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-windows-console-XXXXXX") || exit 1
# A tmux server of this test's own, without the user's configuration; UTF-8 throughout.
socket=pelmar-console-$$
LC_ALL=C.UTF-8
export LC_ALL
tmux_() { tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1; rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "windows-console: $case: $*"
  failed=1
}

# Starts PROGRAM with ARGS in a pane of its own, in the folder $tmp/$case; its exit status
# goes to $tmp/$case.exit when it ends.
start() {
  program=$1
  shift
  rm -f "$tmp/$case.exit"
  tmux_ new-session -d -s "$case" -x 100 -y 50 \
    "cd '$tmp/$case' && '$wine' '$build/$program' $*; echo \$? >'$tmp/$case.exit'; sleep 600"
}
# All the pane has shown, and one line of it as it shows now with its colours as SGR
# sequences (-e) and its blanks to the end (-N).
screen() { tmux_ capture-pane -p -t "$case" -S -; }
coloured_line() { tmux_ capture-pane -p -e -N -t "$case" -S "$1" -E "$1"; }
# Waits up to 60 seconds (a wine prefix starts slowly the first time) until the pane shows
# TEXT; false when it never does.
shows() {
  tries=0
  until screen | grep -qF -- "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || return 1
    sleep 0.1
  done
}
# Waits up to 60 seconds for the program's end; its exit status, or nothing.
exit_status() {
  tries=0
  until [ -s "$tmp/$case.exit" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || return 0
    sleep 0.1
  done
  cat "$tmp/$case.exit"
}
# The colours of each character of a line with SGR sequences, as "FG/BG" a character, one a
# line of output ("-" for the default); the line's text must be ASCII.
colours() {
  awk '{
    fg = "-"; bg = "-"; line = $0
    while (length(line) > 0) {
      if (substr(line, 1, 2) == "\033[") {
        end = index(line, "m")
        n = split(substr(line, 3, end - 3), codes, ";")
        if (n == 0) { fg = "-"; bg = "-" }
        for (i = 1; i <= n; i++) {
          c = codes[i] + 0
          if (c == 0) { fg = "-"; bg = "-" }
          else if (c == 39) fg = "-"
          else if (c == 49) bg = "-"
          else if (c >= 30 && c <= 37 || c >= 90 && c <= 97) fg = c
          else if (c >= 40 && c <= 47 || c >= 100 && c <= 107) bg = c
        }
        line = substr(line, end + 1)
      } else {
        print fg "/" bg
        line = substr(line, 2)
      }
    }
  }'
}
# Whether the first line of the pane is the title: " Pelmarosa v1.0 " black on cyan, then
# " by Orvanel " black on light grey, and nothing else coloured.
title_in_colour() {
  line=$(coloured_line 0)
  text=$(printf '%s\n' "$line" | sed 's/\x1b\[[0-9;]*m//g')
  case $text in
    " Pelmarosa v1.0  by Orvanel"*) ;;
    *) fail "the first line is not the title: '$text'"; return ;;
  esac
  printf '%s\n' "$line" | colours >"$tmp/$case.colours"
  expected=$( (
    i=0
    while [ "$i" -lt 16 ]; do echo 30/46; i=$((i + 1)); done
    while [ "$i" -lt 28 ]; do echo 30/47; i=$((i + 1)); done
  ))
  [ "$(head -n 28 "$tmp/$case.colours")" = "$expected" ] ||
    fail "the title's colours are not black on cyan, then black on light grey: $(tr '\n' ' ' <"$tmp/$case.colours")"
  [ "$(sed -n '29,$p' "$tmp/$case.colours" | grep -cv '^-/-$')" -eq 0 ] ||
    fail "the title line is coloured beyond the title"
}

# A failed run, and the key that ends its wait: x, then Ctrl-C.
for key in x C-c; do
  case=key-$key
  mkdir "$tmp/$case"
  start pelmar.exe
  if ! shows "Hit any key to return to system"; then
    fail "no 'Hit any key to return to system': $(screen)"
    continue
  fi
  title_in_colour
  screen | grep -qxF "File not found in module PELMAR10 at address 0001:0002" ||
    fail "no report: $(screen)"
  sleep 1
  [ -s "$tmp/$case.exit" ] && fail "ended before a key was typed"
  tmux_ send-keys -t "$case" "$key"
  status=$(exit_status)
  [ "$status" = 1 ] || fail "ended with '$status' after the key, not 1"
done

# A good run on the console: the title in colour, and no wait.
case=good-run
mkdir "$tmp/$case" && cp "$source"/example/* "$tmp/$case/"
start pelmar.exe
status=$(exit_status)
[ "$status" = 0 ] || fail "ended with '$status', not 0: $(screen)"
title_in_colour
screen | grep -qF "Hit any key" && fail "waits for a key after a good run"
cmp -s "$tmp/$case/SUPPORT.BBS" "$source/src/run/testdata/SUPPORT.BBS" ||
  fail "the display file is not the example's"

# pelmar-check.exe names a board with a code page 437 letter, as UTF-16 on the console.
case=check-letters
mkdir "$tmp/$case"
printf 'BOARDS.LST\r\nSUPPORT\r\n0\r\n' >"$tmp/$case/PELMAR.CFG"
# Columns as a run reads them: the name in 1-33, the telephone number (without its "-") in
# 41-52, the flag in 54.
printf '%-34s0012  %-13s*      9600\r\n' "$(printf 'Caf\202 Corner')" 2125550101 \
  >"$tmp/$case/BOARDS.LST"
start pelmar-check.exe
status=$(exit_status)
[ "$status" = 1 ] || fail "ended with '$status', not 1"
screen | grep -qF 'BOARDS.LST:1: warning: "Café Corner": the telephone field' ||
  fail "the board's name is not shown as Café Corner: $(screen)"

# pelmar-view.exe shows the example's glyphs and letters on the console.
case=view-glyphs
mkdir "$tmp/$case" && cp "$source/src/run/testdata/SUPPORT.BBS" "$tmp/$case/"
start pelmar-view.exe SUPPORT.BBS
status=$(exit_status)
[ "$status" = 0 ] || fail "ended with '$status', not 0"
for text in "Café Terminal" "█▀▀▀▀" "▄▄▄▄ Pelmar v1.0" "┌ BBS Name"; do
  screen | grep -qF -- "$text" || fail "'$text' is not shown: $(screen)"
done

[ "$failed" -eq 0 ] && echo "windows-console: the title, the key wait, Ctrl-C and the programs' text on a console as they should be"
exit "$failed"
