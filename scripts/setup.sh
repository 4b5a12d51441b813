#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools use, on
# Debian 12 (bookworm), the release the package names below are from, and the
# browser tests' npm package. Safe to run again: only what is missing is
# installed, and npm runs only when the lock file changed.
#
#   scripts/setup.sh               everything: the device, the tests, the fuzzers, the benchmarks
#   scripts/setup.sh --device      only what building and running the simulated device needs
#   scripts/setup.sh --arch ARCH   a cross build for ARM devices and its tests under emulation:
#                                  ARCH is armhf (32-bit) or arm64 (64-bit)
set -euo pipefail

everything=0
arch=""
case "${1:-}" in
"") everything=1 ;;
--device) ;;
--arch)
  arch=${2:-}
  case "$arch" in
  armhf) triple=arm-linux-gnueabihf emulator=qemu-arm ;;
  arm64) triple=aarch64-linux-gnu emulator=qemu-aarch64 ;;
  *)
    echo "setup: --arch takes armhf or arm64" >&2
    exit 2
    ;;
  esac
  ;;
*)
  echo "usage: scripts/setup.sh [--device | --arch armhf|arm64]" >&2
  exit 2
  ;;
esac

# the compiler (it brings the C and C++ libraries and the linker) and the build tools
tools=(clang cmake ninja-build pkg-config)
libraries=(
  # the platform stand-ins: property lists, drawing and text
  libplist-dev libcairo2-dev libpango1.0-dev
  # the command line and JSON
  libcli11-dev nlohmann-json3-dev
  # the live device's network side (Boost.Asio and Boost.Beast, header-only), its
  # screen pictures, and the QR code of its address
  libboost-dev libpng-dev libqrencode-dev
  # screen recordings: FFmpeg's VP9 encoder, WebM muxer and pixel conversion
  libavcodec-dev libavformat-dev libswscale-dev
  # flow files (YAML) and the JUnit reports of their runs (XML)
  libyaml-cpp-dev libpugixml-dev
  # GoogleTest: the build folder is set up for the device and the tests at once,
  # so the test command later builds only what is still missing
  libgtest-dev
)

packages=("${tools[@]}")
if [ -n "$arch" ]; then
  packages+=(
    # Debian's cross binutils, C library and libstdc++ for the target; clang compiles
    g++-"$triple"
    # the emulator, and its registration for the target's programs
    qemu-user qemu-user-binfmt
  )
  # The target's own copy of each library, beside the machine's (multiarch).
  # Debian's libyaml-cpp-dev is the one that cannot lie beside another
  # architecture's: the build takes the machine's headers and the target's
  # library itself.
  for library in "${libraries[@]}"; do
    if [ "$library" = libyaml-cpp-dev ]; then packages+=(libyaml-cpp-dev "libyaml-cpp0.7:$arch")
    else packages+=("$library:$arch"); fi
  done
else
  packages+=("${libraries[@]}")
fi
if [ "$everything" = 1 ]; then
  packages+=(
    # the sanitizer and fuzzer runtimes, and the benchmarks
    libclang-rt-14-dev libbenchmark-dev
    # callgrind and its client-request headers: scripts/bench.sh --instructions
    valgrind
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

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
  # A header-only package is one copy for every architecture ("all"): its
  # machine copy serves the target too.
  case "$1" in
  *:*) [ "$(dpkg-query -W -f='${Status} ${Architecture}' "${1%:*}" 2>/dev/null)" = "install ok installed all" ] ;;
  *) return 1 ;;
  esac
}

update=0
if [ -n "$arch" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  echo "setup: adding the architecture $arch"
  $sudo dpkg --add-architecture "$arch"
  update=1
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages are installed"
else
  echo "setup: installing ${missing[*]}"
  update=1
fi
if [ "$update" = 1 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -n "$arch" ]; then
  "$(dirname "$0")/lib/register-emulator.sh" "$emulator"
  exit 0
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
