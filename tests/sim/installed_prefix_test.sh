#!/usr/bin/env bash
# `cmake --install` into a prefix, then the prefix moved elsewhere: the installed
# quorvel-sim still finds its libraries, the tweak library, the settings bundle
# and its resources there, and nothing of the build folder.
#   installed_prefix_test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
prefix=$(realpath "$work/moved")
sim=$prefix/bin/quorvel-sim
device=$work/device
cd "$work"

for file in "$sim" "$prefix/bin/SpringBoard" "$prefix/bin/Preferences" "$prefix/lib/Quorvel.dylib" "$prefix/lib/libQuorvelSettings.so"; do
  runpath=$(readelf -d "$file" | grep -E 'RPATH|RUNPATH' || true)
  [[ $runpath == *'$ORIGIN/../lib'* ]] || fail "$file looks for libraries in: $runpath"
  [[ $runpath != *"$build"* ]] || fail "$file looks for libraries in the build folder: $runpath"
done

# The platform libraries come from the prefix.
loaded=$(LD_DEBUG=libs "$sim" --version 2>&1 | sed -n 's/.*calling init: \(.*libplatform_[a-z]*\.so\)$/\1/p')
[[ $(wc -l <<<"$loaded") -ge 5 ]] || fail "platform libraries loaded: $loaded"
while read -r library; do
  [[ $(realpath "$library") == "$prefix/lib/"* ]] || fail "loaded $library, not from the prefix"
done <<<"$loaded"

"$sim" init --device "$device" >/dev/null
cmp -s "$device/Library/MobileSubstrate/DynamicLibraries/Quorvel.dylib" "$prefix/lib/Quorvel.dylib" ||
  fail "the device's tweak library is not the installed one"
cmp -s "$device/Library/PreferenceBundles/Quorvel.bundle/Quorvel.plist" "$prefix/share/quorvel-sim/settings/Quorvel.plist" ||
  fail "the device's specifier list is not the installed one"

"$sim" battery --device "$device" --current 57 --max 100 >/dev/null
"$sim" defaults --device "$device" write enabled -bool true
views=$("$sim" views --device "$device")
[[ $views == *"QuorvelView frame=(0, 0, 320, 2) tag=6891 lastReading=0.57"* ]] || fail "no bar in: $views"
page=$("$sim" settings --device "$device" open Quorvel "open Bar colours" shot "$work/colours.png")
[[ $page == "Bar colours"* ]] || fail "the colour page did not open: $page"
[[ -s $work/colours.png ]] || fail "no picture"
echo "the installed prefix works from $prefix"
