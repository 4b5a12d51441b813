#!/usr/bin/env bash
# Sets up a fresh machine, builds what the simulated device runs, and runs the
# example flows: each on a fresh device of its own, a user in the Settings app
# turning the bar on, picking gradient colours and a colour per percentage,
# a replayed day recorded as a video, a turned screen, a night's lock and a
# drag that scrolls the colour page, with the bar checked and pictured at each
# point. Every picture and recording lands in out/.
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

Pictures and recordings in $out, a folder per flow:
  bar-on/bar-on.png                    the home screen after the respring, the bar at 80 %
  gradient-colours/gradient.png        the bar in a gradient from red (empty) to blue (full)
  colour-per-percentage/blue-at-70.png  the bar blue at 70 %, as set for charges up to 100 %
  replayed-day/working-day.webm        ten hours of a recorded working day, an hour a second
  replayed-day/evening.png             the home screen at 17:41, the bar red at 27 %
  turned-screen/landscape.png          the home screen turned, the bar across its width
  nights-lock/morning.png              the home screen on waking at 7:01, the bar at 50 %
  drag-beside-colour-wheel/scrolled.png  the Bar colours page, scrolled by a drag beside the wheel
and each flow's device.log. The flows are in build/share/quorvel-sim/flows/;
copy one and change it, then run it:
  . scripts/env.sh
  quorvel-sim flow --artifacts out my-flow.yaml
More in README.md (Flows).
TEXT
