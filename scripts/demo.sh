#!/usr/bin/env bash
# Sets up a fresh machine, builds, and makes a fresh simulated device with the
# battery at 57 %. A user then turns the bar on and picks gradient colours in the
# Settings app; the home screen lays out its status bar (the views are printed)
# and draws it. Every picture lands in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
out="$PWD/out"
device="$out/device"
sim=build/bin/quorvel-sim
rm -rf "$device"
mkdir -p "$out"
$sim init --device "$device"
$sim battery --device "$device" --current 57 --max 100
$sim settings --device "$device" open Quorvel toggle enabled shot "$out/settings-main.png"
$sim settings --device "$device" open Quorvel "open Bar colours" \
  pick ffff0000 tap setEmptyColor pick ff00ff00 tap setFullColor toggle useGradient \
  shot "$out/settings-colours.png"
$sim views --device "$device"
$sim shot --device "$device" --out "$out/statusbar.png"
$sim shot --device "$device" --bare --out "$out/statusbar-bar-only.png"
echo
echo "Pictures in $out:"
echo "  statusbar.png           the status bar with the bar, as the home screen draws it"
echo "  statusbar-bar-only.png  the bar alone"
echo "  settings-main.png       Quorvel's settings page"
echo "  settings-colours.png    the bar colour page"
