#!/bin/bash
# Runs COMMAND where the kernel hands the programs of ARCH (arm64 or armhf) to qemu-user,
# with the loader and libraries of SYSROOT (tools/qemu_run.sh), so that a test of an ARM
# build can start the ARM programs as children, as on a board.
# Usage: tools/qemu_binfmt.sh ARCH SYSROOT COMMAND...
#
# COMMAND runs in a user namespace and a mount namespace of its own, whose binfmt_misc
# (Linux 6.7 and later give each user namespace one) holds a single entry for ARCH, whose
# interpreter starts tools/qemu_run.sh with SYSROOT whatever the environment (a test may
# start a program with an empty one). As root the namespace maps every user and group to
# itself, so that the tests that need root (mounts, the user nobody) still run; as another
# user the entry is made by the namespace's root and COMMAND then runs as that user again,
# in a namespace inside it, without root's capabilities. Nothing outside the namespaces
# changes. Where the kernel gives a namespace no binfmt_misc of its own but the host hands
# ARCH's programs to qemu already, COMMAND runs as it is, with QEMU_LD_PREFIX naming
# SYSROOT. Ends with COMMAND's exit code, or 1 when ARM programs cannot be run.
set -u
arch=$1 sysroot=$(realpath "$2")
shift 2
tools=$(cd "$(dirname "$0")" && pwd)

case $arch in
  arm64)
    qemu="qemu-aarch64-static"
    magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    host_entry="qemu-aarch64"
    ;;
  armhf)
    qemu="qemu-arm-static"
    magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    host_entry="qemu-arm"
    ;;
  *)
    echo "tools/qemu_binfmt.sh: unknown architecture '$arch'" >&2
    exit 2
    ;;
esac
binfmt=/proc/sys/fs/binfmt_misc

if [ -n "${PELMAR_BINFMT_INSIDE:-}" ]; then
  # The namespace's root: the entry, then COMMAND as the user who started this script.
  if [ -n "${PELMAR_BINFMT_MAPPED:-}" ]; then
    read -r _ <"$PELMAR_BINFMT_MAPPED"
  fi
  mount -t binfmt_misc binfmt_misc "$binfmt" || exit 1
  printf ':pelmar-%s:M::%s:%s:%s:P\n' "$arch" "$magic" "$mask" "$PELMAR_BINFMT_INTERPRETER" \
    >"$binfmt/register" || exit 1
  user=$PELMAR_BINFMT_USER group=$PELMAR_BINFMT_GROUP
  unset PELMAR_BINFMT_INSIDE PELMAR_BINFMT_MAPPED PELMAR_BINFMT_INTERPRETER \
    PELMAR_BINFMT_USER PELMAR_BINFMT_GROUP
  [ "$user" = 0 ] && exec "$@"
  exec unshare --user --map-user="$user" --map-group="$group" -- "$@"
fi

command -v "$qemu" >/dev/null || {
  echo "pelmar: $qemu is missing (Debian: qemu-user-static), so the $arch programs cannot run" >&2
  exit 1
}

if ! unshare --user --map-root-user --mount -- \
  sh -c "mount -t binfmt_misc binfmt_misc $binfmt" 2>/dev/null; then
  if [ -r "$binfmt/$host_entry" ] && grep -q '^enabled' "$binfmt/$host_entry"; then
    QEMU_LD_PREFIX=$sysroot exec "$@"
  fi
  echo "pelmar: the $arch programs cannot be started as children here: neither a user" \
    "namespace with a binfmt_misc of its own (Linux 6.7) nor the host's binfmt_misc" \
    "entry $host_entry (Debian: qemu-user-binfmt)" >&2
  exit 1
fi

# The interpreter: with the P flag the kernel passes it the program's full path, then the
# program's own argv[0] and the rest of its arguments.
folder=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-binfmt-XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
interpreter=$folder/run-$arch
cat >"$interpreter" <<EOF
#!/bin/sh
path=\$1 name=\$2
shift 2
exec '$tools/qemu_run.sh' --argv0 "\$name" '$arch' '$sysroot' "\$path" "\$@"
EOF
chmod 755 "$folder" "$interpreter"

export PELMAR_BINFMT_INSIDE=1 PELMAR_BINFMT_INTERPRETER=$interpreter
PELMAR_BINFMT_USER=$(id -u) PELMAR_BINFMT_GROUP=$(id -g)
export PELMAR_BINFMT_USER PELMAR_BINFMT_GROUP
if [ "$PELMAR_BINFMT_USER" != 0 ]; then
  unshare --user --map-root-user --mount -- "$0" "$arch" "$sysroot" "$@"
  exit
fi
# Root maps every id to itself, which unshare leaves to newuidmap (not installed here): the
# maps are written from outside, while the namespace waits for them on a FIFO.
mkfifo "$folder/mapped" || exit 1
PELMAR_BINFMT_MAPPED=$folder/mapped unshare --user --mount -- "$0" "$arch" "$sysroot" "$@" &
child=$!
own=$(readlink /proc/self/ns/user)
while [ "$(readlink "/proc/$child/ns/user" 2>/dev/null)" = "$own" ]; do sleep 0.01; done
if ! { echo '0 0 4294967295' >"/proc/$child/uid_map" &&
  echo '0 0 4294967295' >"/proc/$child/gid_map"; }; then
  kill "$child"
fi
echo >"$folder/mapped"
wait "$child"
