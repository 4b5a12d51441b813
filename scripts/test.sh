#!/usr/bin/env bash
# Sets up a fresh machine, builds everything, and runs every test.
#
#   scripts/test.sh                 on this machine, the browser tests included
#   scripts/test.sh --arch ARCH     cross-built for ARM devices (ARCH armhf or arm64)
#                                   and run under qemu-user; the browser tests stay
#                                   with the native run
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

case "${1:-}" in
"")
  stages_begin 3
  install_packages
  build_everything
  stage "running the tests"
  ctest --preset default
  ;;
--arch)
  arch=${2:-}
  if [ "$arch" != armhf ] && [ "$arch" != arm64 ]; then
    echo "test: --arch takes armhf or arm64" >&2
    exit 2
  fi
  stages_begin 3
  install_cross_packages "$arch"
  build_cross "$arch"
  stage "running the tests under emulation ($arch)"
  ctest --preset "$arch"
  ;;
*)
  echo "usage: scripts/test.sh [--arch armhf|arm64]" >&2
  exit 2
  ;;
esac
stages_end
