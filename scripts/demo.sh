#!/usr/bin/env bash
# Sets up a fresh machine, builds what the simulated device runs, and runs the
# example flows: each on a fresh device of its own, a user in the Settings app
# turning the bar on, picking gradient colours, turning the screen, with the
# bar checked and pictured at each point. Every picture lands in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

stages_begin 3
install_device_packages
build_device_targets

stage "running the example flows, each on a fresh device"
sim=build/bin/quorvel-sim
out="$PWD/out"
$sim flow --artifacts "$out" build/share/quorvel-sim/flows/*.yaml
stages_end

cat <<TEXT

Pictures in $out, a folder per flow:
  bar-on/bar-on.png               the home screen after the respring, the bar at 80 %
  gradient-colours/gradient.png   the bar in a gradient from red (empty) to blue (full)
  turned-screen/landscape.png     the home screen turned, the bar across its width
and each flow's device.log. The flows are in build/share/quorvel-sim/flows/;
copy one and change it, then run it:
  . scripts/env.sh
  quorvel-sim flow --artifacts out my-flow.yaml
More in README.md (Flows).
TEXT
