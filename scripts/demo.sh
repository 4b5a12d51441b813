#!/usr/bin/env bash
# Sets up a fresh machine, builds, makes a fresh simulated device and shows the
# status bar's views as the home screen lays them out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
device="${DEVICE:-$PWD/out/device}"
rm -rf "$device"
build/bin/quorvel-sim init --device "$device"
build/bin/quorvel-sim views --device "$device"
