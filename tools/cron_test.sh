#!/bin/sh
# The README's crontab lines for the nightly job, run as cron runs them: `make install`
# under a fresh /usr/local stand-in, the crontab's variables over cron's bare environment
# (`env -i` with cron's HOME, LOGNAME, SHELL and PATH), the command as cron hands it to
# /bin/sh (`\%` made `%`; a bare `%` would cut the command). Each job, on each night of the
# table below: a good night mails nothing (but pelmar-check's warnings) and publishes the
# web page; a failed one mails or logs why and leaves last night's web page.
# Run as root, the nights run in a board folder of mode 2775 whose group `nobody` is in,
# with nobody's links under every name the job might write, each to a root-only file or
# into a root-only folder beside it: nothing outside the folder is written (but the web
# page), and no link's target is touched.
# Usage: cron_test.sh SOURCE_DIR
set -u
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-cron-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
failed=0
fail() {
  echo "cron: $*"
  failed=1
}
make_() { env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$source" "$@" </dev/null; }

# The test's own files; the rest of $tmp is the machine the job runs on.
own=$tmp/test
mkdir "$own" || exit 1
local=$tmp/usr/local
make_ install PREFIX="$local" INSTALLED="$own/installed.txt" >"$own/install.log" 2>&1 ||
  { cat "$own/install.log"; exit 1; }
# A stand-in for logger(1): what it is given goes to the "system log".
cat >"$local/bin/logger" <<EOF
#!/bin/sh
cat >>"$own/syslog"
EOF
chmod 755 "$local/bin/logger"

# The crontab lines of the README's nightly section: the variables, and each job without
# its five time fields.
awk '/^## Running it every night$/ { on = 1; next } /^## / { on = 0 }
  on && /^```/ { inside = !inside; next } on && inside' "$source/README.md" |
  sed -e "s|/usr/local|$local|g" -e "s|/srv/bbs|$tmp/bbs|g" -e "s|/var/www/bbs|$tmp/www|g" \
    >"$own/crontab"
grep -q '^PATH=' "$own/crontab" || { echo "cron: the README's crontab sets no PATH"; exit 1; }
vars=$(grep -E '^[A-Z_]+=' "$own/crontab")
grep -E '^[0-9*]+ +[0-9*]+ +[0-9*]+ +[0-9*]+ +[0-9*]+ ' "$own/crontab" |
  sed -E 's/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +//' >"$own/jobs"
[ "$(grep -c . "$own/jobs")" -ge 3 ] ||
  { echo "cron: the README's nightly section has fewer than 3 crontab jobs: $(cat "$own/jobs")"; exit 1; }
grep -q 'pelmar-check' "$own/jobs" || fail "no job of the README runs pelmar-check"
grep -q 'logger' "$own/jobs" || fail "no job of the README sends its output to the system log"

home=$tmp/home
mkdir "$home" "$tmp/www" || exit 1
# One night of job $1: the job's exit status in $status, what cron would mail and what
# went to the system log in $own/report.
night() {
  rm -f "$own/syslog"
  # shellcheck disable=SC2086 # the crontab's variables are words
  env -i HOME="$home" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin $vars /bin/sh -c "$1" \
    >"$own/report" 2>&1 </dev/null
  status=$?
  [ -f "$own/syslog" ] && cat "$own/syslog" >>"$own/report"
}
report() { tr -d '\r' <"$own/report"; }
board() {
  rm -rf "$tmp/bbs"
  mkdir "$tmp/bbs" && cp "$source"/example/* "$tmp/bbs"/ || exit 1
  echo "last night" >"$tmp/www/support.html"
}
published() { grep -q '>Page 2</h2>' "$tmp/www/support.html"; }
kept() { [ "$(cat "$tmp/www/support.html")" = "last night" ]; }

# Everything of the machine but the board folder and the web page's folder (which must
# hold the web page alone): each entry's kind, size, mode, owner and time, and each file's
# checksum.
outside() {
  (cd "$tmp" && find . \( -path ./test -o -path ./bbs -o -path ./www \) -prune \
    -o -printf '%p %y %s %m %u %T@\n' | sort &&
    find . \( -path ./test -o -path ./bbs -o -path ./www \) -prune -o -type f \
      -exec sha256sum {} + | sort -k 2 && ls -A www)
}

# What changed outside since the snapshot $1, as diff shows it.
changed() {
  echo "$1" >"$own/before"
  outside | diff "$own/before" - | grep '^[<>]'
}

as_root=0
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
  as_root=1
else
  echo "cron: not root (or no setpriv or user nobody): the nights in a folder that nobody may write are skipped"
fi
# The board folder as a host shares it: mode 2775, of a group that nobody is in; and the
# files beside it that only root may read: a file and a folder with a file in it.
shared() {
  chgrp "$(id -gn nobody)" "$tmp/bbs" && chmod 2775 "$tmp/bbs" || exit 1
  mkdir -p "$tmp/root-only" && echo "root's" >"$tmp/root-only/file" &&
    echo "root's" >"$tmp/root-only.txt" && chmod 700 "$tmp/root-only" &&
    chmod 600 "$tmp/root-only.txt" "$tmp/root-only/file" || exit 1
}
# nobody's symbolic link NAME -> TARGET in the board folder, made as nobody.
plant() {
  (cd "$tmp/bbs" && setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups ln -s "$2" "$1") ||
    fail "nobody cannot make the link $1 in the shared folder"
}
# Under the names a job's shell could write (old recipes wrote logs there), and those of
# the run's own files, in both cases.
plant_logs() {
  for name in pelmar.log check.log PELMAR.LOG CHECK.LOG out.log; do
    plant "$name" "$tmp/root-only.txt"
  done
  plant pelmar.out "$tmp/root-only/new"
}
plant_run_files() {
  plant OUTPLM.BAK "$tmp/root-only.txt"
  plant outplm.dat "$tmp/root-only/file"
  plant OUTPLM.BIN "$tmp/root-only/new"
  plant SUPPORT.BBS.pelmar-new "$tmp/root-only.txt"
}

n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" | sed 's/\\%//g' | grep -q '%' &&
    fail "job $n has a % that cron would take for a new line: $line"
  job=$(printf '%s' "$line" | sed 's/\\%/%/g')
  case $job in *pelmar-check*) checks=1 ;; *) checks=0 ;; esac
  # A job piped into logger ends with logger's status; the others with the night's.
  case $job in *'| logger'*) logged=1 ;; *) logged=0 ;; esac

  # A good night. The example list has one warning, which pelmar-check mails.
  board
  night "$job"
  [ "$status" -eq 0 ] || fail "job $n: a good night ends with $status: $(report)"
  published || fail "job $n: a good night publishes no web page"
  if [ "$checks" -eq 1 ]; then
    report | grep -q '^BOARDS.LST:15: warning: "Unlisted Number Lounge"' ||
      fail "job $n: a good night does not mail pelmar-check's warning: $(report)"
    report | grep -q 'Pelmarosa' && fail "job $n: a good night mails the run's title: $(report)"
  else
    [ ! -s "$own/report" ] || fail "job $n: a good night mails: $(report)"
  fi

  # The nights that fail, each mailed or logged with what says why.
  board
  rm "$tmp/bbs/BOARDS.LST"
  night "$job"
  report | grep -q 'File not found in module PELMAR10 at address 0002:0002' ||
    fail "job $n: a night without a board list reports: $(report)"
  report | grep -q "^pelmar: BOARDS.LST ($tmp/bbs/BOARDS.LST): File not found" ||
    fail "job $n: a night without a board list does not name the file: $(report)"
  kept || fail "job $n: a night without a board list publishes"

  board
  mv "$tmp/bbs" "$tmp/bbs.moved"
  night "$job"
  report | grep -q "$tmp/bbs" || fail "job $n: a night without the folder reports: $(report)"
  rm -rf "$tmp/bbs.moved"
  kept || fail "job $n: a night without the folder publishes"

  board
  mv "$local/bin/pelmar" "$local/bin/pelmar.away"
  night "$job"
  mv "$local/bin/pelmar.away" "$local/bin/pelmar"
  report | grep -q 'pelmar: not found' || fail "job $n: a night without the program reports: $(report)"
  kept || fail "job $n: a night without the program publishes"

  board
  mv "$tmp/www" "$tmp/www.moved"
  night "$job"
  mv "$tmp/www.moved" "$tmp/www"
  report | grep -q '^pelmar-view: ' || fail "job $n: a night that cannot publish reports: $(report)"
  [ -s "$own/report" ] || fail "job $n: a night that cannot publish is quiet"

  [ "$as_root" -eq 1 ] || continue
  # Root's job in the shared folder, with nobody's links under the names of logs: a good
  # night, and nothing of root's touched.
  board
  shared
  plant_logs
  before=$(outside)
  night "$job"
  [ "$status" -eq 0 ] || fail "job $n, nobody's links at the logs' names: ends with $status: $(report)"
  published || fail "job $n, nobody's links at the logs' names: no web page"
  [ "$(outside)" = "$before" ] ||
    fail "job $n, nobody's links at the logs' names: written outside the folder: $(changed "$before")"

  # And under the names of the run's own files: the run removes or passes over each, or
  # refuses it aloud; either way nothing behind them is touched.
  board
  shared
  plant_logs
  plant_run_files
  before=$(outside)
  night "$job"
  if ! grep -q 'in module PELMAR10 at address' "$own/report"; then
    [ "$status" -eq 0 ] || fail "job $n, nobody's links at the run's files: ends with $status: $(report)"
    published || fail "job $n, nobody's links at the run's files: ends 0 but publishes nothing"
  else
    kept || fail "job $n, nobody's links at the run's files: a failed night publishes"
  fi
  [ "$(outside)" = "$before" ] ||
    fail "job $n, nobody's links at the run's files: written outside the folder: $(changed "$before")"

  # nobody's link in place of the display file is refused aloud.
  board
  shared
  plant_logs
  plant SUPPORT.BBS "$tmp/root-only.txt"
  before=$(outside)
  night "$job"
  [ "$status" -ne 0 ] || [ "$logged" -eq 1 ] || fail "job $n, nobody's link at SUPPORT.BBS: ends with 0"
  report | grep -q 'Permission denied in module PELMAR10 at address 0006:' ||
    fail "job $n, nobody's link at SUPPORT.BBS: reports: $(report)"
  kept || fail "job $n, nobody's link at SUPPORT.BBS: publishes"
  [ "$(outside)" = "$before" ] ||
    fail "job $n, nobody's link at SUPPORT.BBS: written outside the folder: $(changed "$before")"
done <"$own/jobs"

[ "$failed" -eq 0 ] &&
  echo "cron: the README's $n crontab jobs mail or log every failure, publish only after a good run and write nothing outside the folder"
exit "$failed"
