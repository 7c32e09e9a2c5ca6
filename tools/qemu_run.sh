#!/bin/sh
# Runs an ARM program of ARCH (arm64 or armhf) under qemu-user (qemu-user-static) with the
# libraries of SYSROOT, by handing qemu the sysroot's loader with the program: qemu's own
# sysroot option (-L) would also turn every absolute path that the sysroot holds, "/" and
# /usr among them, into one inside it, so that a program could not open the real root. The
# program sees ARGV0 (by default PROGRAM) as its name.
# Usage: tools/qemu_run.sh [--argv0 ARGV0] ARCH SYSROOT PROGRAM [ARG...]
set -u
argv0=
if [ "$1" = --argv0 ]; then
  argv0=$2
  shift 2
fi
arch=$1 sysroot=$2 program=$3
shift 3
case $arch in
  arm64) qemu=qemu-aarch64-static triplet=aarch64-linux-gnu loader=ld-linux-aarch64.so.1 ;;
  armhf) qemu=qemu-arm-static triplet=arm-linux-gnueabihf loader=ld-linux-armhf.so.3 ;;
  *)
    echo "tools/qemu_run.sh: unknown architecture '$arch'" >&2
    exit 2
    ;;
esac
# The C library's converters (iconv) are in the sysroot too, where the loader does not look.
exec "$qemu" -E "GCONV_PATH=$sysroot/usr/lib/$triplet/gconv" "$sysroot/lib/$triplet/$loader" \
  --library-path "$sysroot/usr/lib/$triplet:$sysroot/lib/$triplet" \
  --argv0 "${argv0:-$program}" "$program" "$@"
