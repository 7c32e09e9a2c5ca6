#!/bin/bash
# Makes sure the Debian packages that a make target needs are installed, all at once.
# Usage: tools/setup.sh GROUP...
#   build      compiling: g++, cmake, ninja-build, make
#   tests      GoogleTest, the tools the tests compare the viewer's output with, and mawk
#              for the shell pipeline that the expected display file is checked against
#   images     pelmar-view --png and its tests: libansilove-dev, libpng-dev
#   fuzzing    clang and the libFuzzer runtime of that clang
#   packaging  make package: dpkg-dev, file (for the dependencies), lintian, systemd (for
#              systemd-analyze verify of the package's units)
#   bench      make bench: mawk
#   lint       make lint: clang-tidy, and the mingw-w64 cross compiler and the GoogleTest
#              sources for the Windows sources' compile commands
#   windows    make windows, make package-windows and the Windows tests: the mingw-w64
#              cross compiler (-posix threads), wine to run the tests, the GoogleTest
#              sources to build them, mawk for the pipeline the large run is compared with,
#              zip for the Windows zip and unzip for its test, tmux for a console under wine
#   arm64      make arm64, make package-arm64 and the arm64 tests: the cross compiler, qemu-user
#              to run the tests, the GoogleTest sources to build them, mawk for the pipeline
#              the large run is compared with (the sysroot of the target's libraries is
#              fetched by tools/arm_sysroot.sh, never installed)
#   armhf      the same for armhf (32-bit ARM)
# When packages are missing and this runs as root with apt-get, it installs them
# (`apt-get update` once, then one install without recommended packages) and says so in
# one line. Otherwise it names them all, with the command that installs them (the one root
# runs, or its sudo form where sudo is installed), and ends with exit code 1.
set -u

group_packages() {
  case $1 in
    build) echo g++ cmake ninja-build make ;;
    tests) echo libgtest-dev ansilove fonts-dejavu-core chromium mawk strace ;;
    images) echo libansilove-dev libpng-dev ;;
    fuzzing) echo clang "$(fuzzer_runtime)" ;;
    packaging) echo dpkg-dev file lintian systemd ;;
    bench) echo mawk ;;
    lint) echo clang-tidy g++-mingw-w64-x86-64-posix googletest ;;
    windows) echo g++-mingw-w64-x86-64-posix wine64 googletest mawk zip unzip tmux ;;
    arm64) echo g++-aarch64-linux-gnu qemu-user-static googletest mawk ;;
    armhf) echo g++-arm-linux-gnueabihf qemu-user-static googletest mawk ;;
    *)
      echo "tools/setup.sh: unknown group '$1'" >&2
      return 1
      ;;
  esac
}

# The libFuzzer runtime ships apart from clang, one package per clang major version: the
# one of the clang that is installed, or else of the clang that apt-get would install.
fuzzer_runtime() {
  local major=
  if command -v clang >/dev/null 2>&1; then
    major=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
  fi
  if [ -z "$major" ] && command -v apt-cache >/dev/null 2>&1; then
    major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  # Without a package list to ask: the clang of the Debian release.
  if [ -z "$major" ]; then
    case $(cut -d. -f1 /etc/debian_version 2>/dev/null) in
      13) major=19 ;;
      *) major=14 ;;
    esac
  fi
  echo "libclang-rt-$major-dev"
}

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# The packages of the groups asked for, each once.
list_wanted() {
  wanted=()
  local group list package
  for group in "${groups[@]}"; do
    list=$(group_packages "$group") || exit 2
    for package in $list; do
      case " ${wanted[*]} " in
        *" $package "*) ;;
        *) wanted+=("$package") ;;
      esac
    done
  done
}

list_missing() {
  list_wanted
  missing=()
  local package
  for package in "${wanted[@]}"; do
    installed "$package" || missing+=("$package")
  done
}

groups=("$@")
list_wanted
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "pelmar: not a Debian system, so the packages are not checked; it needs the equivalents of: ${wanted[*]}"
  exit 0
fi

list_missing
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  # The command that root runs; through sudo only where there is a sudo to run it.
  install="apt-get install --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    echo "pelmar: missing Debian packages: ${missing[*]}; install them with: sudo $install"
  else
    echo "pelmar: missing Debian packages: ${missing[*]}; install them as root with: $install"
  fi
  exit 1
fi

log=$(mktemp "${TMPDIR:-/tmp}/pelmar-setup-XXXXXX") || exit 1
echo "pelmar: installing the missing Debian packages (apt-get update, then apt-get install --no-install-recommends): ${missing[*]}"
failed() {
  tail -n 20 "$log"
  echo "pelmar: $1 failed; the whole log is $log"
  exit 1
}
apt-get update >"$log" 2>&1 </dev/null || failed "apt-get update"
# With fresh package lists the name of the libFuzzer runtime is certain.
list_missing
if [ ${#missing[@]} -ne 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
    >>"$log" 2>&1 </dev/null || failed "apt-get install"
fi
list_missing
if [ ${#missing[@]} -ne 0 ]; then
  echo "pelmar: still missing after apt-get install: ${missing[*]}; the log is $log"
  exit 1
fi
rm -f "$log"
exit 0
