#!/bin/sh
# Builds the Debian package from the release tree (tools/package.sh, lintian included),
# checks that it holds exactly the programs, their manual pages, the copyright file, the
# Debian changelog and the example folder, unpacks it with `dpkg -x` into a temporary
# folder and runs the unpacked programs on the unpacked example, side by side with the
# build's own programs on the source's example: same exit status, same output, same
# files left. Ends with exit code 77 (skipped) when the Debian tools are missing.
# The package of an ARM build (make package-arm64, make package-armhf) is checked the same
# way, with the programs of the x86-64 release tree REFERENCE_DIR to compare with (its
# own run under qemu, through tools/qemu_binfmt.sh) and the libraries' packages looked up in
# the ARM build's SYSROOT (tools/arm_sysroot.sh), which dpkg's database knows nothing of.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR [REFERENCE_DIR SYSROOT]
set -u
build=$1 source=$2 reference=${3:-$1} sysroot=${4:-}

# The package's programs, one a line, with what each runs with in the example folder and
# the exit status that must end it. The lines run in turn in one copy of the folder; every
# program named here, and no other, is in /usr/bin with its manual page.
runs='
1 pelmar-check
0 pelmar
0 pelmar-view --plain SUPPORT.BBS
0 pelmar-view --png pages SUPPORT.BBS
'

for tool in dpkg-deb dpkg-shlibdeps file ldd lintian readelf; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "package: skipped: $tool is missing (make test installs it: tools/setup.sh packaging)"
    exit 77
  }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "package: $*"
  failed=1
}

# The package is made of the release build as it stands in the sources.
if [ ! -f "$build/CPackConfig.cmake" ]; then
  (cd "$source" && cmake --preset "$(basename "$build")" >/dev/null) || exit 1
fi
cmake --build "$build" >"$tmp/build.log" 2>&1 || {
  cat "$tmp/build.log"
  echo "package: building $build failed"
  exit 1
}
sh "$source/tools/package.sh" "$build" "$tmp/out" || exit 1
set -- "$tmp"/out/*.deb
deb=$1

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
[ "$(basename "$deb")" = "pelmar_${version}_$(field Architecture).deb" ] ||
  fail "file name $(basename "$deb") does not follow the package's fields"
[ "$(field Package)" = pelmar ] || fail "Package is '$(field Package)'"
# The architecture is that of the programs it holds.
machine=$(readelf -h "$build/pelmar" | sed -n 's/^ *Machine: *//p')
case $machine in
  AArch64) arch=arm64 ;;
  ARM) arch=armhf ;;
  *X86-64) arch=amd64 ;;
  *) arch="(the machine $machine)" ;;
esac
[ "$(field Architecture)" = "$arch" ] ||
  fail "Architecture is '$(field Architecture)' for programs of $arch"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
echo "$(field Maintainer)" | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
  fail "Maintainer '$(field Maintainer)' is no name and address"
[ "$(field Description | sed -n '$=')" -ge 3 ] || fail "no long description"
depends=$(field Depends)

# Exactly these files, with these modes, owned by root; and no folder but theirs.
programs=$(echo "$runs" | awk 'NF { print $2 }' | sort -u)
{
  for program in $programs; do
    echo "-rwxr-xr-x ./usr/bin/$program"
    echo "-rw-r--r-- ./usr/share/man/man1/$program.1.gz"
  done
  echo "-rw-r--r-- ./usr/share/doc/pelmar/copyright"
  echo "-rw-r--r-- ./usr/share/doc/pelmar/changelog.Debian.gz"
  echo "-rw-r--r-- ./usr/lib/systemd/system/pelmar@.service"
  echo "-rw-r--r-- ./usr/lib/systemd/system/pelmar@.timer"
  for file in "$source"/example/*; do
    echo "-rw-r--r-- ./usr/share/doc/pelmar/examples/$(basename "$file")"
  done
} | sort >"$tmp/expected"
awk '{ print $2 }' "$tmp/expected" | while read -r path; do
  while path=$(dirname "$path") && [ "$path" != . ]; do echo "drwxr-xr-x $path/"; done
done | sort -u >>"$tmp/expected"
sort -o "$tmp/expected" "$tmp/expected"
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c failed"
awk '{ print $1, $6 }' "$tmp/contents" | sort >"$tmp/listed"
diff "$tmp/expected" "$tmp/listed" >"$tmp/diff" ||
  fail "the package holds other files than expected (< expected, > in the package):
$(cat "$tmp/diff")"
awk '$2 != "root/root" { print $6 }' "$tmp/contents" | grep . &&
  fail "files above not owned by root/root"

root=$tmp/root
dpkg -x "$deb" "$root" || { fail "dpkg -x failed"; exit 1; }

# The system calls of one of systemd's sets (such as @system-service), with the sets it
# holds expanded, one a line; a plain name is itself.
syscalls_of() {
  case $1 in
    @*)
      systemd-analyze syscall-filter --no-pager "$1" | sed '1d; s/^ *//; /^#/d; /^$/d' |
        while read -r name; do syscalls_of "$name"; done
      ;;
    *) echo "$1" ;;
  esac
}

# The systemd units, for the folder /srv/bbs as the instance: systemd-analyze checks them
# as systemd would load them, with the program's path pointed at the unpacked copy (the
# package is not installed) and without looking up the manual pages.
if command -v systemd-analyze >/dev/null 2>&1; then
  instance=$(systemd-escape -p /srv/bbs)
  mkdir -p "$tmp/units"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root/usr/lib/systemd/system/pelmar@.service" \
    >"$tmp/units/pelmar@$instance.service"
  cp "$root/usr/lib/systemd/system/pelmar@.timer" "$tmp/units/pelmar@$instance.timer"
  systemd-analyze verify --man=no "$tmp/units/pelmar@$instance.service" \
    "$tmp/units/pelmar@$instance.timer" >"$tmp/verify.log" 2>&1 ||
    fail "systemd-analyze verify finds faults in the units: $(cat "$tmp/verify.log")"

  # The service is confined: systemd's own rating of it as packaged, run as root, is 2.0
  # or below (of 10; an unconfined service rates 9.6).
  systemd-analyze security --offline=yes --no-pager "$tmp/units/pelmar@$instance.service" \
    >"$tmp/security.log" 2>&1
  exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9][0-9.]*\).*/\1/p' "$tmp/security.log")
  if [ -z "$exposure" ]; then
    fail "systemd-analyze security gives no rating: $(cat "$tmp/security.log")"
  elif ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
    fail "systemd-analyze security rates the service $exposure, above 2.0: $(grep '✗' "$tmp/security.log")"
  fi

  # Its system-call filter lets the programs do their work: every call that a run makes
  # (a threaded one too) and that pelmar-view makes publishing its pages, traced, is one
  # the filter allows.
  if [ -n "$sysroot" ]; then
    # Under qemu strace sees qemu's own system calls, not those of the ARM programs.
    echo "package: the service's system-call filter is tried on the programs of the x86-64 package only"
  elif strace -f -qq -o /dev/null true 2>/dev/null; then
    unit=$root/usr/lib/systemd/system/pelmar@.service
    sed -n 's/^SystemCallFilter=//p' "$unit" >"$tmp/filters"
    head -n 1 "$tmp/filters" | grep -q '^~' && fail "the service's first SystemCallFilter= is no allow list"
    : >"$tmp/allowed"
    while read -r line; do
      # shellcheck disable=SC2086 # the sets are words
      for set in ${line#\~}; do syscalls_of "$set"; done | sort -u >"$tmp/set"
      case $line in
        "~"*) comm -23 "$tmp/allowed" "$tmp/set" >"$tmp/next" ;;
        *) sort -u "$tmp/allowed" "$tmp/set" >"$tmp/next" ;;
      esac
      mv "$tmp/next" "$tmp/allowed"
    done <"$tmp/filters"
    night=$tmp/traced
    mkdir "$night" && cp "$root"/usr/share/doc/pelmar/examples/* "$night"/ || exit 1
    # Long enough a list for the run's threads (above 1 MiB for each of two).
    for _ in $(seq 2000); do cat "$night/BOARDS.LST"; done >"$night/BOARDS.new" &&
      mv "$night/BOARDS.new" "$night/BOARDS.LST"
    (
      cd "$night" &&
        strace -f -qq -o "$tmp/trace.run" "$root/usr/bin/pelmar" </dev/null >/dev/null 2>&1 &&
        strace -f -qq -o "$tmp/trace.html" "$root/usr/bin/pelmar-view" --html support.html SUPPORT.BBS &&
        strace -f -qq -o "$tmp/trace.ans" "$root/usr/bin/pelmar-view" --ans art SUPPORT.BBS &&
        strace -f -qq -o "$tmp/trace.png" "$root/usr/bin/pelmar-view" --png pages SUPPORT.BBS
    ) || fail "the traced run in $night failed"
    grep -q clone "$tmp/trace.run" || fail "the traced run started no thread"
    sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$tmp"/trace.* | sort -u >"$tmp/used"
    refused=$(comm -23 "$tmp/used" "$tmp/allowed" | tr '\n' ' ')
    [ -z "$refused" ] || fail "the service's SystemCallFilter= refuses calls the programs make: $refused"
  else
    echo "package: strace is missing or cannot trace here, so the service's system-call filter is not tried on the programs"
  fi
else
  echo "package: systemd-analyze is missing, so the units are not verified (tools/setup.sh packaging installs systemd)"
fi

# The programs: stripped, and every library they need is a dependency. A library is the
# file the loader resolves its name to (ldd), and its package the one that holds that file:
# a machine may hold other libraries of the same name (a cross compiler's, a 32-bit one).
for program in $programs; do
  file=$root/usr/bin/$program
  [ -f "$file" ] || continue
  readelf -S "$file" | grep -Eq '\.(symtab|comment)( |$)' && fail "$program is not stripped"
  # What the loader resolves each name to, for a program of this machine's own; an ARM
  # build's programs are looked up in its sysroot's list of owners instead.
  loaded=
  if [ -z "$sysroot" ] && ! loaded=$(ldd "$file" 2>&1); then
    fail "ldd cannot list what $program loads: $loaded"
    continue
  fi
  for library in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    if [ -n "$sysroot" ]; then
      owner=$(awk -v file="/$library" 'substr($2, length($2) - length(file) + 1) == file {
        print $1; exit }' "$sysroot/DEBIAN/owners")
      [ -n "$owner" ] || { fail "$program needs $library, which no package holds"; continue; }
    else
      path=$(echo "$loaded" | awk -v name="$library" '$1 == name && $2 == "=>" && $3 ~ /^\// { print $3; exit }')
      [ -n "$path" ] || { fail "$program needs $library, which the loader does not find"; continue; }
      # With /lib a link to /usr/lib, dpkg may know the file under the other of its two paths.
      owner=
      for known in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
        owner=$(dpkg -S "$known" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$owner" ] && break
      done
      [ -n "$owner" ] || { fail "$program needs $path, which no package holds"; continue; }
    fi
    echo ", $depends," | grep -q ", $owner[ ,]" ||
      fail "$program needs $library of $owner, which Depends ($depends) leaves out"
  done
done

# Compressed files: gzip -9n keeps neither a name nor a time stamp.
for file in $(cd "$root" && find . -name '*.gz'); do
  gzip -t "$root/$file" || fail "$file is no gzip file"
  [ "$(od -An -tx1 -N8 "$root/$file" | tr -d ' \n')" = 1f8b080000000000 ] ||
    fail "$file keeps a name or a time stamp (not gzip -9n)"
done

# The manual pages format cleanly and name the example folder where the package puts it.
for program in $programs; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  zcat "$page" | grep -q '@PELMAR_EXAMPLES_DIR@' && fail "$program.1 keeps a placeholder"
  if command -v groff >/dev/null 2>&1; then
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$program.1 does not format cleanly: $warnings"
  fi
done
zcat "$root/usr/share/man/man1/pelmar.1.gz" | grep -Fq 'cp \-r /usr/share/doc/pelmar/examples board' ||
  fail "pelmar.1 does not name /usr/share/doc/pelmar/examples"

# The copyright file is the licence in the copyright format: its licence paragraph,
# unfolded, is LICENSE's text after the copyright line.
copyright=$root/usr/share/doc/pelmar/copyright
[ "$(sed -n 1p "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright does not start with the Format line"
notice=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qx "Copyright: $notice" "$copyright" || fail "copyright lacks 'Copyright: $notice'"
sed -n '/^License: Expat$/,$p' "$copyright" | sed 1d >"$tmp/licence.folded"
grep -vn '^ ' "$tmp/licence.folded" && fail "copyright: the licence lines above are not folded"
sed 's/^ \.$//; s/^ //' "$tmp/licence.folded" >"$tmp/licence"
sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '/./,$!d' >"$tmp/licence.expected"
cmp -s "$tmp/licence" "$tmp/licence.expected" || fail "copyright's licence is not LICENSE's:
$(diff "$tmp/licence.expected" "$tmp/licence")"

# The Debian changelog parses and its last entry is this version.
zcat "$root/usr/share/doc/pelmar/changelog.Debian.gz" >"$tmp/changelog"
logged=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1)
[ "$logged" = "$version" ] || fail "changelog.Debian.gz's last entry is '$logged', the package $version"

# The unpacked programs on the unpacked example, and the reference tree's on the source's.
mkdir "$tmp/packaged" "$tmp/built"
cp "$root"/usr/share/doc/pelmar/examples/* "$tmp/packaged"/
cp "$source"/example/* "$tmp/built"/
n=0
while read -r expected program args; do
  [ -n "$program" ] || continue
  n=$((n + 1))
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$tmp/packaged" && "$root/usr/bin/$program" $args </dev/null >"$tmp/out.packaged.$n" 2>&1)
  status=$?
  [ "$status" -eq "$expected" ] ||
    fail "unpacked '$program $args' ended with $status, not $expected: $(cat "$tmp/out.packaged.$n")"
  if [ -x "$reference/$program" ]; then
    # shellcheck disable=SC2086
    (cd "$tmp/built" && "$reference/$program" $args </dev/null >"$tmp/out.built.$n" 2>&1)
    [ $? -eq "$status" ] || fail "'$program $args' ends differently from $reference's"
    cmp -s "$tmp/out.packaged.$n" "$tmp/out.built.$n" ||
      fail "'$program $args' writes other output than $reference's"
  else
    fail "no $reference/$program to compare with"
  fi
done <<EOF
$runs
EOF
ls "$tmp"/packaged/*.BBS >/dev/null 2>&1 || fail "the unpacked pelmar wrote no display file"
diff -r "$tmp/packaged" "$tmp/built" >"$tmp/diff" ||
  fail "the unpacked programs leave other files than $reference's: $(cat "$tmp/diff")"

[ "$failed" -eq 0 ] && echo "package: $(basename "$deb") holds $(grep -vc '^d' "$tmp/expected") files as expected; its programs run"
exit "$failed"
