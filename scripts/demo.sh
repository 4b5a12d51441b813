#!/usr/bin/env bash
# Sets up a fresh machine, builds what the simulated device runs, and makes a
# fresh device (quorvel-sim's default one) with the battery at 57 %. A user then
# turns the bar on and picks gradient colours in the Settings app; the home
# screen lays out its status bar (the views are printed) and draws it. Every
# picture lands in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

stages_begin 5
install_device_packages
build_device_targets

stage "making a fresh device with the battery at 57 %"
sim=build/bin/quorvel-sim
out="$PWD/out"
mkdir -p "$out"
device=$($sim init --fresh | sed 's/^device ready at //')
echo "device ready at $device"
$sim battery --current 57 --max 100

stage "turning the bar on and picking gradient colours in the Settings app"
$sim settings open Quorvel toggle enabled shot "$out/settings-main.png"
$sim settings --full open Quorvel "open Bar colours" \
  pick ffff0000 tap setEmptyColor pick ff00ff00 tap setFullColor toggle useGradient \
  shot "$out/settings-colours.png"

stage "laying out and drawing the home screen's status bar"
$sim views
$sim shot --out "$out/statusbar.png"
$sim shot --bare --out "$out/statusbar-bar-only.png"
stages_end

cat <<TEXT

Pictures in $out:
  statusbar.png           the status bar with the bar, as the home screen draws it
  statusbar-bar-only.png  the bar alone
  settings-main.png       Quorvel's settings page
  settings-colours.png    the bar colour page, all of it

The device is quorvel-sim's default one: $device
Next, put quorvel-sim on your PATH in this shell and try it:
  . scripts/env.sh
  quorvel-sim defaults read
  quorvel-sim battery --current 15 --max 100 && quorvel-sim shot --out low.png
  quorvel-sim settings open Quorvel "choose vertPos Bottom"
More in README.md.
TEXT
