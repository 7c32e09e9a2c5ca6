#!/bin/sh
# The README's crontab for the nightly job, run as cron runs it: `make install` under a
# fresh /usr/local stand-in, the crontab's variables over cron's bare environment
# (`env -i PATH=/usr/bin:/bin`), its command through /bin/sh. A good night prints nothing
# and publishes the web page; a failed one prints the run's report and leaves last night's
# web page.
# Usage: cron_test.sh SOURCE_DIR
set -u
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-cron-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "cron: $*"
  failed=1
}
make_() { env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$source" "$@" </dev/null; }

# The first crontab block of the README that sets PATH: its variables and its job.
awk '/^# m h dom mon dow/ { n++; inside = n == 1; next } /^```/ { inside = 0 } inside' \
  "$source/README.md" >"$tmp/crontab"
grep -q '^PATH=' "$tmp/crontab" || { echo "cron: the README's crontab sets no PATH"; exit 1; }
local=$tmp/usr/local
make_ install PREFIX="$local" INSTALLED="$tmp/installed.txt" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }
sed -e "s|/usr/local|$local|g" -e "s|/srv/bbs|$tmp/bbs|g" -e "s|/var/www/bbs|$tmp/www|g" \
  "$tmp/crontab" >"$tmp/crontab.here"
vars=$(grep -E '^[A-Z_]+=' "$tmp/crontab.here")
job=$(grep -vE '^[A-Z_]+=' "$tmp/crontab.here" | grep . | head -n 1 |
  sed -E 's/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +//')
[ -n "$job" ] || { echo "cron: the README's crontab has no job"; exit 1; }
night() {
  # shellcheck disable=SC2086
  env -i PATH=/usr/bin:/bin $vars /bin/sh -c "$job" >"$tmp/mail" 2>&1
}

mkdir -p "$tmp/bbs" "$tmp/www"
cp "$source"/example/* "$tmp/bbs"/
echo "last night" >"$tmp/www/support.html"
night || fail "a good night ends with $?"
[ ! -s "$tmp/mail" ] || fail "a good night mails: $(cat "$tmp/mail")"
grep -q '>Page 2</h2>' "$tmp/www/support.html" || fail "a good night publishes no web page"

echo "last night" >"$tmp/www/support.html"
rm "$tmp/bbs/BOARDS.LST"
night && fail "a failed night ends with 0"
grep -q 'File not found in module PELMAR10 at address 0002:0002' "$tmp/mail" ||
  fail "a failed night mails: $(cat "$tmp/mail")"
[ "$(cat "$tmp/www/support.html")" = "last night" ] || fail "a failed night publishes"

[ "$failed" -eq 0 ] && echo "cron: the README's crontab mails only failures and publishes after a good run"
exit "$failed"
