#!/bin/bash
# Makes the sysroot of an ARM build: the target's libraries that pelmar-view draws PNG
# pages with (libansilove, libpng), Google Benchmark for the micro-benchmarks, and the C and
# C++ runtime that qemu runs the programs with, unpacked from the target's own Debian
# packages into DIR. Nothing is installed on the host: apt works on package lists and a
# cache of the sysroot's own (DIR.apt/), for the target's architecture alone, and
# `apt-get install --download-only` against an empty package database fetches the packages
# with every library they need, which `dpkg-deb -x` unpacks. A multiarch install of the
# same packages would make apt upgrade the host's own packages (libc6 among them) to keep
# one version on every architecture.
# Usage: tools/arm_sysroot.sh ARCH DIR   (ARCH: arm64 or armhf)
# Does nothing when DIR was made by this script as it is now; ends with exit code 1 and
# apt's last lines when fetching fails.
set -u
arch=$1 dir=$(realpath -m "$2")

case $arch in
  arm64) triplet=aarch64-linux-gnu ;;
  armhf) triplet=arm-linux-gnueabihf ;;
  *)
    echo "tools/arm_sysroot.sh: unknown architecture '$arch'" >&2
    exit 2
    ;;
esac

# What the build links with and the programs run with; apt adds what these depend on.
packages=(libc6 libstdc++6 libgcc-s1 libansilove-dev libpng-dev libbenchmark-dev)
# The sysroot is made again when this script changes.
stamp=$dir/.pelmar-sysroot
made_by=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$made_by" ]; then
  exit 0
fi

state=$dir.apt
rm -rf "$dir" "$state"
mkdir -p "$dir" "$state/lists/partial" "$state/cache/archives/partial" || exit 1
: >"$state/status"
apt_options=(
  -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
  -o "Dir::State::status=$state/status" -o "Dir::Cache=$state/cache"
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)"
)
log=$state/apt.log
failed() {
  tail -n 20 "$log"
  echo "pelmar: $1 for the $arch sysroot failed; the whole log is $log"
  exit 1
}
echo "pelmar: fetching the $arch packages of the sysroot $dir (${packages[*]} and what they need)"
apt-get "${apt_options[@]}" update >"$log" 2>&1 </dev/null || failed "apt-get update"
DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install --download-only -y \
  --no-install-recommends "${packages[@]}" >>"$log" 2>&1 </dev/null ||
  failed "apt-get install --download-only"

# The C library's headers and objects come with the cross compiler (libc6-dev-*-cross):
# the target's copies beside them would mix two sets of headers, so the packages of the C
# library's development files are left packed. Its shared libraries are unpacked, for qemu.
# What dpkg-shlibdeps needs to give a package built against the sysroot its dependencies
# goes into DIR/DEBIAN, where it looks for a library's package when the library lies in a
# tree with a DEBIAN folder: the libraries' symbols and shlibs files, all in one; and in
# DIR/DEBIAN/owners the package of each file, for the package's test.
mkdir -p "$dir/DEBIAN" "$state/control"
: >"$dir/DEBIAN/symbols"
: >"$dir/DEBIAN/shlibs"
: >"$dir/DEBIAN/owners"
for deb in "$state"/cache/archives/*.deb; do
  case ${deb##*/} in
    libc6-dev_* | libc-dev-bin_* | linux-libc-dev_* | libcrypt-dev_* | libnsl-dev_* | \
      libtirpc-dev_* | rpcsvc-proto_*) continue ;;
  esac
  dpkg-deb -x "$deb" "$dir" || failed "dpkg-deb -x $deb"
  rm -rf "$state/control"
  dpkg-deb -e "$deb" "$state/control" || failed "dpkg-deb -e $deb"
  for file in symbols shlibs; do
    [ -f "$state/control/$file" ] && cat "$state/control/$file" >>"$dir/DEBIAN/$file"
  done
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | awk -v package="$package" '{ sub(/^\./, "", $6); print package, $6 }' \
    >>"$dir/DEBIAN/owners"
done
# Links that lead from the root (/lib/ld-linux-aarch64.so.1 to /lib/aarch64-linux-gnu/...)
# would lead into the host's own tree, for the linker and for qemu alike: each is made to
# lead to the same place inside the sysroot.
find "$dir" -type l -lname '/*' | while read -r link; do
  ln -sfn "$dir$(readlink "$link")" "$link"
done
# Debian moved /lib into /usr/lib; a few packages still put files in one or the other.
[ -d "$dir/lib/$triplet" ] || mkdir -p "$dir/lib/$triplet"
echo "$made_by" >"$stamp"
rm -rf "$state/cache/archives"
echo "pelmar: the $arch sysroot is $dir"
