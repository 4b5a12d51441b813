#!/usr/bin/env bash
# Sets up a fresh machine, builds everything, and runs every test.
#
#   scripts/test.sh                 on this machine, the browser tests included
#   scripts/test.sh --arch ARCH     cross-built for ARM devices (ARCH armhf or arm64)
#                                   and run under qemu-user; the browser tests stay
#                                   with the native run
#   scripts/test.sh --arch ARCH --short
#                                   the same, with only the tests labelled kind
#                                   (results that can differ by device kind) and
#                                   end-to-end (the device and its host programs),
#                                   and only what they need built: what CI runs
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
  subset=${3:-}
  if [ -n "$subset" ] && [ "$subset" != --short ]; then
    echo "usage: scripts/test.sh --arch armhf|arm64 [--short]" >&2
    exit 2
  fi
  stages_begin 3
  install_cross_packages "$arch"
  if [ -n "$subset" ]; then
    build_cross_labelled_tests "$arch"
    stage "running the tests labelled kind and end-to-end under emulation ($arch)"
    ctest --preset "$arch" --label-regex '^(kind|end-to-end)$'
  else
    build_cross "$arch"
    stage "running the tests under emulation ($arch)"
    ctest --preset "$arch"
  fi
  ;;
*)
  echo "usage: scripts/test.sh [--arch armhf|arm64 [--short]]" >&2
  exit 2
  ;;
esac
stages_end
