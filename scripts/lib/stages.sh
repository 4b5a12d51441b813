# Shared by the main commands (sourced, not run): stage banners, and building
# only what the simulated device runs.
#
#   . scripts/lib/stages.sh
#   stages_begin 4                       # how many stages follow
#   install_device_packages              # or install_packages, for the tests too
#   stage "making the device"            # "[2/4] making the device"
#   build_device_targets                 # the build stage, with its estimate
#   stages_end                           # the time it all took

# What the simulated device runs: the command line, the host processes, the
# device's own killall, and what they load or serve (the platform libraries come
# with them, the tweak library, the settings bundle and its resources, the live
# device's page, the example recordings and flows). The tests, benchmarks and
# fuzzers are left to scripts/test.sh.
device_targets=(quorvel-sim SpringBoard Preferences killall Quorvel QuorvelSettings QuorvelSettingsResources
  quorvel_web quorvel_recordings quorvel_flows)

# Compile time from a clean clone without ccache, in CPU seconds (the same on
# a busy machine): 210 for these targets (64 build steps), 510 for everything
# with the tests, about 400 for the tests labelled for the emulated runs; two
# cores share it. A cross build compiles about as much. When ccache is
# installed, a build folder made afresh builds in moments.
device_build_minutes_on_two_cores=2
all_build_minutes_on_two_cores=5
labelled_build_minutes_on_two_cores=4

stages_begin() {
  stage_count=$1
  stage_number=0
  stages_started=$SECONDS
}

stage() {
  stage_number=$((stage_number + 1))
  printf '\n\033[1m[%d/%d] %s\033[0m (%s)\n' "$stage_number" "$stage_count" "$1" "$(elapsed)"
}

stages_end() {
  printf '\n\033[1mdone\033[0m in %s\n' "$(elapsed)"
}

elapsed() {
  local seconds=$((SECONDS - stages_started))
  printf '%dm%02ds' $((seconds / 60)) $((seconds % 60))
}

# Minutes for a build of that many minutes on two cores, on this machine's cores.
minutes_here() {
  local cores
  cores=$(nproc)
  echo $((($1 * 2 + cores - 1) / cores))
}

configure() {
  cmake --preset default >/dev/null
}

build_device_targets() {
  stage "building the simulator (about $(minutes_here $device_build_minutes_on_two_cores) minutes on $(nproc) cores the first time)"
  configure
  cmake --build --preset default --target "${device_targets[@]}"
}

build_everything() {
  stage "building everything, tests included (about $(minutes_here $all_build_minutes_on_two_cores) minutes on $(nproc) cores the first time)"
  configure
  cmake --build --preset default
}

# The packages for the device alone, or for everything the test command runs.
install_device_packages() {
  stage "installing the packages the device needs"
  scripts/setup.sh --device
}

install_packages() {
  stage "installing packages"
  scripts/setup.sh
}

# A cross build for one kind of ARM device (armhf, arm64), in build-ARCH.
install_cross_packages() {
  stage "installing the cross compiler, the $1 libraries and the emulator"
  scripts/setup.sh --arch "$1"
}

build_cross_device_targets() {
  stage "building the simulator for $1 (about $(minutes_here $device_build_minutes_on_two_cores) minutes on $(nproc) cores the first time)"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" --target "${device_targets[@]}"
}

build_cross_labelled_tests() {
  stage "building for $1 the tests that run under emulation in CI (about $(minutes_here $labelled_build_minutes_on_two_cores) minutes on $(nproc) cores the first time)"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" --target labelled_tests
}

build_cross() {
  stage "building everything for $1, tests included (about $(minutes_here $all_build_minutes_on_two_cores) minutes on $(nproc) cores the first time)"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}
