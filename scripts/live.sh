#!/usr/bin/env bash
# The main job: sets up the machine, builds what the simulated device runs, makes
# a fresh device (quorvel-sim's default one) with the battery at 57 % and the bar
# turned on in the Settings app, and runs it live. Open the address it prints in
# a browser (it holds this run's token); Ctrl-C ends the device and every
# process it started.
#
#   scripts/live.sh [--port P] [--model small|large] [--clock real|manual] [--listen ADDR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

stages_begin 4
install_device_packages
build_device_targets

stage "making a fresh device with the battery at 57 % and the bar turned on in the Settings app"
sim=build/bin/quorvel-sim
device=$($sim init --fresh | sed 's/^device ready at //')
echo "device ready at $device"
$sim battery --current 57 --max 100
$sim settings open Quorvel toggle enabled

stage "starting the device"
cat <<TEXT
Open the address below in a browser: it holds this run's token, which the
device asks of every request. Ctrl-C ends the device. Meanwhile, in another
shell, the same device answers quorvel-sim and its HTTP API (see README.md):
  . scripts/env.sh
  quorvel-sim defaults read        # the settings the Settings app wrote
  address=\$(cat "$device/.live-address")
  curl -H "Authorization: Bearer \${address#*token=}" "\${address%\?*}api/state"
Pictures instead of a live device: scripts/demo.sh
TEXT
exec $sim run "$@"
