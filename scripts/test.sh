#!/usr/bin/env bash
# Sets up a fresh machine, builds everything, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stages.sh

stages_begin 3
install_packages
build_everything
stage "running the tests"
ctest --preset default
stages_end
