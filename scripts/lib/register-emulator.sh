#!/usr/bin/env bash
# Lets this machine start another architecture's programs directly, as an
# emulated process starts its children (the live device's hosts, the device's
# killall): registers qemu-user for them with the kernel's binfmt_misc.
#
#   scripts/lib/register-emulator.sh qemu-arm|qemu-aarch64
#
# Debian's qemu-user-binfmt leaves its registrations in /usr/lib/binfmt.d; on a
# machine without systemd (a container, CI) nobody hands them to the kernel,
# and binfmt_misc may not even be mounted. This does both, once: an entry that
# is already there for the same kind of program, under any name and with any
# emulator, is left as it is.
set -euo pipefail

emulator=$1
entry=/usr/lib/binfmt.d/$emulator.conf
binfmt=/proc/sys/fs/binfmt_misc

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ! -f "$entry" ]; then
  echo "register-emulator: $entry is missing (is qemu-user-binfmt installed?)" >&2
  exit 1
fi
if [ ! -e "$binfmt/register" ]; then
  echo "register-emulator: mounting binfmt_misc"
  $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
fi

# The entry's magic bytes (field 4 of ":name:type:offset:magic:mask:interpreter:flags"),
# as the kernel lists them: lower-case hex without the \x.
magic=$(cut -d: -f5 "$entry" | sed 's/\\x//g' | tr 'A-F' 'a-f')
for registered in "$binfmt"/*; do
  case "$(basename "$registered")" in register | status) continue ;; esac
  if grep -qx "magic $magic" "$registered" && grep -qx enabled "$registered"; then
    echo "register-emulator: $(basename "$registered") already runs these programs ($(sed -n 's/^interpreter //p' "$registered"))"
    exit 0
  fi
done
echo "register-emulator: registering $emulator"
$sudo sh -c "cat '$entry' > '$binfmt/register'"
