#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (a short fuzz run included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --preset default
