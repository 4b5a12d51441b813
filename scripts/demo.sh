#!/usr/bin/env bash
# Sets up a fresh machine, builds, makes a fresh simulated device with the bar
# turned on and the battery at 57 %, prints the status bar's views as the home
# screen lays them out, and draws the status bar as a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
out="$PWD/out"
device="$out/device"
sim=build/bin/quorvel-sim
rm -rf "$device"
mkdir -p "$out"
$sim init --device "$device"
$sim defaults --device "$device" write enabled -bool true
$sim battery --device "$device" --current 57 --max 100
$sim views --device "$device"
$sim shot --device "$device" --out "$out/statusbar.png"
$sim shot --device "$device" --bare --out "$out/statusbar-bar-only.png"
echo
echo "The status bar is drawn in $out/statusbar.png (the bar alone: $out/statusbar-bar-only.png)."
