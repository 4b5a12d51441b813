#!/usr/bin/env bash
# `cmake --install` into a prefix, then the prefix moved elsewhere: the installed
# quorvel-sim still finds its libraries, the tweak library, the settings bundle
# and its resources, and the host programs it starts there, and nothing of the
# build folder. Only the user's command is in bin/.
#   installed_prefix_test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2
work=$(mktemp -d)
live=""
end_live() {
  if [ -n "$live" ]; then
    kill -TERM "$live" 2>/dev/null || true
    wait "$live" 2>/dev/null || true
  fi
}
trap 'end_live; rm -rf "$work"' EXIT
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

[[ $(ls "$prefix/bin") == quorvel-sim ]] || fail "bin/ holds more than the user's command: $(ls "$prefix/bin")"
helpers=$prefix/libexec/quorvel-sim
for file in "$sim" "$helpers/SpringBoard" "$helpers/Preferences" "$prefix/lib/Quorvel.dylib" "$prefix/lib/libQuorvelSettings.so"; do
  [[ -f $file ]] || fail "$file was not installed"
  runpath=$(readelf -d "$file" | grep -E 'RPATH|RUNPATH' || true)
  expected='$ORIGIN/../lib'
  [[ $file == "$helpers/"* ]] && expected='$ORIGIN/../../lib'
  [[ $runpath == *"[$expected]"* ]] || fail "$file looks for libraries in: $runpath"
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
# The live device starts the installed home screen and serves the installed page.
"$sim" run --device "$device" --port 0 >"$work/run.out" 2>"$work/run.err" &
live=$!
for _ in $(seq 100); do
  [[ -s $work/run.out ]] && break
  sleep 0.1
done
url=$(head -1 "$work/run.out")
[[ $url =~ ^http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]+)$ ]] || fail "run printed no address: $url $(cat "$work/run.err")"
port=${BASH_REMATCH[1]}
token=${BASH_REMATCH[2]}
[[ $(cat "$device/.live-address") == "$url" ]] || fail "the address file does not hold $url"
get() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nAuthorization: Bearer %s\r\nConnection: close\r\n\r\n' "$1" "$port" "$token" >&3
  cat <&3
  exec 3<&-
}
[[ $(get /) == *"<html"* ]] || fail "no page at $url"
springboard=0
for _ in $(seq 100); do
  springboard=$(get /api/state | grep -o '"name":"SpringBoard","pid":[0-9]*' | grep -o '[0-9]*$' || true)
  [[ ${springboard:-0} -gt 0 ]] && break
  sleep 0.1
done
[[ ${springboard:-0} -gt 0 ]] || fail "no SpringBoard in: $(get /api/state)"
program=$(realpath "/proc/$springboard/exe")
# Under qemu-user (binfmt_misc) the process runs the emulator, with the program
# as its first argument.
if [ -n "${QUORVEL_UNDER_EMULATION:-}" ]; then program=$(realpath "$(tr '\0' '\n' <"/proc/$springboard/cmdline" | sed -n 2p)"); fi
[[ $program == "$helpers/SpringBoard" ]] || fail "the home screen runs $program, not the installed one"
end_live
live=""
# An installed example flow runs against its installed goldens.
"$sim" flow --artifacts "$work/flows" "$prefix/share/quorvel-sim/flows/turned-screen.yaml" >"$work/flow.out" ||
  fail "the installed example flow failed: $(cat "$work/flow.out")"
[[ -s $work/flows/turned-screen/landscape.png ]] || fail "the installed example flow left no picture"
echo "the installed prefix works from $prefix"
