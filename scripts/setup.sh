#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools use, on
# Debian 12 (bookworm), the release the package names below are from. Safe to
# run again: only what is missing is installed.
set -euo pipefail

packages=(
  # the compiler (it brings the C and C++ libraries and the linker), its
  # sanitizer and fuzzer runtimes, and the build tools
  clang libclang-rt-14-dev cmake ninja-build pkg-config
  # the platform stand-ins: property lists, drawing and text
  libplist-dev libcairo2-dev libpango1.0-dev
  # the command line, JSON, the tests and the benchmarks
  libcli11-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
  # the live device's web server and its screen pictures
  libcpp-httplib-dev libpng-dev
  # killall, which the settings page's respring runs
  psmisc
)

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
  exit 0
fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
