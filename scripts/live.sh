#!/usr/bin/env bash
# The main job: sets up the machine, builds what the simulated device runs, makes
# a fresh device (quorvel-sim's default one) with the battery at 57 % and the bar
# turned on in the Settings app, and runs it live. Open the address it prints in
# a browser (it holds this run's token); Ctrl-C ends the device and every
# process it started. With --arch, the device and its host programs are that
# kind of ARM device, cross-built into build-ARCH and run under emulation.
#
#   scripts/live.sh [--arch armhf|arm64] [--port P] [--model small|large] [--clock real|manual] [--listen ADDR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

arch=""
if [ "${1:-}" = --arch ]; then
  arch=${2:-}
  if [ "$arch" != armhf ] && [ "$arch" != arm64 ]; then
    echo "live: --arch takes armhf or arm64" >&2
    exit 2
  fi
  shift 2
fi

stages_begin 4
if [ -n "$arch" ]; then
  install_cross_packages "$arch"
  build_cross_device_targets "$arch"
  sim=build-$arch/bin/quorvel-sim
else
  install_device_packages
  build_device_targets
  sim=build/bin/quorvel-sim
fi

stage "making a fresh device with the battery at 57 % and the bar turned on in the Settings app"
device=$($sim init --fresh | sed 's/^device ready at //')
echo "device ready at $device"
$sim battery --current 57 --max 100
$sim settings open Quorvel toggle enabled

stage "starting the device"
if [ -n "$arch" ]; then path_line="PATH=\"$PWD/build-$arch/bin:\$PATH\""; else path_line=". scripts/env.sh"; fi
cat <<TEXT
Open the address below in a browser: it holds this run's token, which the
device asks of every request. Ctrl-C ends the device. Meanwhile, in another
shell, the same device answers quorvel-sim and its HTTP API (see README.md):
  $path_line
  quorvel-sim defaults read        # the settings the Settings app wrote
  address=\$(cat "$device/.live-address")
  curl -H "Authorization: Bearer \${address#*token=}" "\${address%\?*}api/state"
Pictures instead of a live device: scripts/demo.sh
TEXT
exec $sim run "$@"
