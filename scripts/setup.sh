#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools use, on
# Debian 12 (bookworm), the release the package names below are from, and the
# browser tests' npm package. Safe to run again: only what is missing is
# installed, and npm runs only when the lock file changed.
#
#   scripts/setup.sh            everything: the device, the tests, the fuzzers, the benchmarks
#   scripts/setup.sh --device   only what building and running the simulated device needs
set -euo pipefail

case "${1:-}" in
"") everything=1 ;;
--device) everything=0 ;;
*)
  echo "usage: scripts/setup.sh [--device]" >&2
  exit 2
  ;;
esac

packages=(
  # the compiler (it brings the C and C++ libraries and the linker) and the build tools
  clang cmake ninja-build pkg-config
  # the platform stand-ins: property lists, drawing and text
  libplist-dev libcairo2-dev libpango1.0-dev
  # the command line and JSON
  libcli11-dev nlohmann-json3-dev
  # the live device's network side (Boost.Asio and Boost.Beast, header-only) and
  # its screen pictures
  libboost-dev libpng-dev
  # GoogleTest: the build folder is set up for the device and the tests at once,
  # so the test command later builds only what is still missing
  libgtest-dev
)
if [ "$everything" = 1 ]; then
  packages+=(
    # the sanitizer and fuzzer runtimes, and the benchmarks
    libclang-rt-14-dev libbenchmark-dev
    # the browser that the live device's page is tested in
    chromium
  )
  # node and npm for the browser tests: the machine's own when it has them, else Debian's.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
fi

expected=bookworm
release=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
if [ "$release" != "$expected" ]; then
  echo "setup: warning: this is ${release:-not Debian}, not Debian 12 ($expected); package names may differ" >&2
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages are installed"
else
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ "$everything" = 1 ] || exit 0

# playwright-core for the browser tests, exactly as the lock file pins it. It
# drives the chromium above and never downloads a browser of its own.
browser_tests="$(dirname "$0")/../tests/browser"
stamp="$browser_tests/node_modules/.installed-lock.json"
if ! cmp -s "$browser_tests/package-lock.json" "$stamp"; then
  echo "setup: npm ci in tests/browser"
  (cd "$browser_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
  cp "$browser_tests/package-lock.json" "$stamp"
fi
