#!/usr/bin/env bash
# Runs browser test files with node's test runner, in Debian's chromium.
# Exits 77 (CTest's "skipped") when node or chromium is not installed; fails when
# playwright-core is missing, since scripts/setup.sh installs it with node.
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v node >/dev/null; then
  echo "browser tests skipped: node is not installed (scripts/setup.sh installs it)"
  exit 77
fi
chromium="${CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "browser tests skipped: no chromium at $chromium (scripts/setup.sh installs Debian's chromium)"
  exit 77
fi
if [ ! -f node_modules/playwright-core/package.json ]; then
  echo "playwright-core is missing in tests/browser/node_modules: run scripts/setup.sh (it runs npm ci there)" >&2
  exit 1
fi
exec node --test "$@"
