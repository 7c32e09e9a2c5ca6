#!/bin/sh
# Runs tools/setup.sh against stand-ins for dpkg-query, apt-get, apt-cache, clang and id
# (the machine's own packages stay as they are): what it says, what it asks apt-get to do,
# and its exit code, for each case of the table below.
# Usage: setup_test.sh SOURCE_DIR
set -u
# apt-get is to be told the front end by the script itself.
unset DEBIAN_FRONTEND
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-setup-test-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0

# The stand-ins. The installed packages are the lines of $FAKE/installed; apt-get adds the
# packages it installs there (unless $FAKE/apt-fails exists) and logs its calls.
mkdir "$tmp/stand-ins"
cat >"$tmp/stand-ins/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
grep -qx "$last" "$FAKE/installed" && { printf installed; exit 0; }
echo "dpkg-query: no packages found matching $last" >&2
exit 1
EOF
cat >"$tmp/stand-ins/apt-get" <<'EOF'
#!/bin/sh
echo "${DEBIAN_FRONTEND:-interactive} $*" >>"$FAKE/apt.log"
[ -e "$FAKE/apt-fails" ] && { echo "E: Unable to locate package"; exit 100; }
[ "$1" = update ] && exit 0
for word; do
  case $word in -*|install) ;; *) echo "$word" >>"$FAKE/installed" ;; esac
done
EOF
cat >"$tmp/stand-ins/apt-cache" <<'EOF'
#!/bin/sh
[ "$*" = "depends clang" ] && printf 'clang\n  Depends: clang-19\n  Breaks: <clang-3.2>\n'
EOF
cat >"$tmp/stand-ins/clang" <<'EOF'
#!/bin/sh
[ "$1" = -dumpversion ] && echo 16.0.6
EOF
cat >"$tmp/stand-ins/id" <<'EOF'
#!/bin/sh
cat "$FAKE/uid"
EOF
cat >"$tmp/stand-ins/sudo" <<'EOF'
#!/bin/sh
echo "sudo is not to be run" >&2
exit 1
EOF
chmod +x "$tmp"/stand-ins/*
for tool in cut sed head tail mktemp rm cat grep; do
  ln -s "$(command -v "$tool")" "$tmp/stand-ins/$tool"
done

# check NAME UID STAND_INS INSTALLED GROUPS EXIT OUTPUT APT_CALLS
#   STAND_INS: the stand-ins on the PATH besides dpkg-query, id and the basic tools;
#   INSTALLED and GROUPS: words; OUTPUT: the whole output, its lines joined with " | ";
#   APT_CALLS: apt-get's calls as "FRONTEND ARGS", joined with " | ".
check() {
  name=$1
  case_dir=$tmp/$name
  mkdir -p "$case_dir/bin"
  echo "$2" >"$case_dir/uid"
  : >"$case_dir/installed"
  for word in $4; do echo "$word" >>"$case_dir/installed"; done
  for tool in dpkg-query id cut sed head tail mktemp rm cat grep $3; do
    ln -s "$tmp/stand-ins/$tool" "$case_dir/bin/$tool"
  done
  [ "$name" = apt-get-fails ] && : >"$case_dir/apt-fails"
  # shellcheck disable=SC2086 # the groups are words
  output=$(FAKE=$case_dir PATH=$case_dir/bin TMPDIR=$case_dir /bin/bash \
    "$source/tools/setup.sh" $5 2>&1 </dev/null)
  status=$?
  output=$(echo "$output" | sed "s|$case_dir|TMP|g; s|pelmar-setup-[A-Za-z0-9]*|pelmar-setup-XXXXXX|g" | awk 'NR > 1 { printf " | " } { printf "%s", $0 }')
  calls=$(cat "$case_dir/apt.log" 2>/dev/null | awk 'NR > 1 { printf " | " } { printf "%s", $0 }')
  [ "$status" = "$6" ] || { echo "$name: exit code $status, not $6"; failed=1; }
  [ "$output" = "$7" ] || { printf '%s: says\n  %s\nnot\n  %s\n' "$name" "$output" "$7"; failed=1; }
  [ "$calls" = "$8" ] || { printf '%s: calls apt-get\n  %s\nnot\n  %s\n' "$name" "$calls" "$8"; failed=1; }
}

build='g++ cmake ninja-build make'
check all-there 1000 '' "$build" build 0 '' ''
check user-told-all-at-once 1000 'apt-get apt-cache' 'g++ make' 'build images bench' 1 \
  'pelmar: missing Debian packages: cmake ninja-build libansilove-dev libpng-dev mawk; install them as root with: apt-get install --no-install-recommends cmake ninja-build libansilove-dev libpng-dev mawk' ''
# The sudo form only where sudo is installed.
check user-with-sudo 1000 'apt-get apt-cache sudo' 'g++ make' 'build bench' 1 \
  'pelmar: missing Debian packages: cmake ninja-build mawk; install them with: sudo apt-get install --no-install-recommends cmake ninja-build mawk' ''
check root-with-sudo-without-apt-get 0 'sudo' "$build" bench 1 \
  'pelmar: missing Debian packages: mawk; install them as root with: apt-get install --no-install-recommends mawk' ''
check root-installs 0 'apt-get apt-cache' "$build" 'build packaging' 0 \
  'pelmar: installing the missing Debian packages (apt-get update, then apt-get install --no-install-recommends): dpkg-dev file lintian systemd' \
  'interactive update | noninteractive install -y --no-install-recommends dpkg-dev file lintian systemd'
check root-without-apt-get 0 '' "$build" packaging 1 \
  'pelmar: missing Debian packages: dpkg-dev file lintian systemd; install them as root with: apt-get install --no-install-recommends dpkg-dev file lintian systemd' ''
check apt-get-fails 0 'apt-get apt-cache' "$build" bench 1 \
  'pelmar: installing the missing Debian packages (apt-get update, then apt-get install --no-install-recommends): mawk | E: Unable to locate package | pelmar: apt-get update failed; the whole log is TMP/pelmar-setup-XXXXXX' \
  'interactive update'
# The libFuzzer runtime of the clang that is there, or else of the one apt-get would bring.
check runtime-of-installed-clang 1000 'clang apt-cache' "$build clang" fuzzing 1 \
  'pelmar: missing Debian packages: libclang-rt-16-dev; install them as root with: apt-get install --no-install-recommends libclang-rt-16-dev' ''
check runtime-of-clang-to-come 0 'apt-get apt-cache' "$build" fuzzing 0 \
  'pelmar: installing the missing Debian packages (apt-get update, then apt-get install --no-install-recommends): clang libclang-rt-19-dev' \
  'interactive update | noninteractive install -y --no-install-recommends clang libclang-rt-19-dev'
# Without clang and package lists: the clang of the Debian release.
case $(cut -d. -f1 /etc/debian_version 2>/dev/null) in 13) rt=libclang-rt-19-dev ;; *) rt=libclang-rt-14-dev ;; esac
all="g++ cmake ninja-build make libgtest-dev ansilove fonts-dejavu-core chromium mawk strace libansilove-dev libpng-dev clang $rt dpkg-dev file lintian systemd"
check every-group-once 1000 '' '' 'build tests build images fuzzing packaging bench' 1 \
  "pelmar: missing Debian packages: $all; install them as root with: apt-get install --no-install-recommends $all" ''
arm="g++-aarch64-linux-gnu qemu-user-static googletest mawk g++-arm-linux-gnueabihf"
check both-arm-groups 1000 '' '' 'arm64 armhf' 1 \
  "pelmar: missing Debian packages: $arm; install them as root with: apt-get install --no-install-recommends $arm" ''
check unknown-group 1000 '' "$build" 'build pictures' 2 "tools/setup.sh: unknown group 'pictures'" ''

[ "$failed" -eq 0 ] && echo "setup: every case as expected"
exit "$failed"
