#!/usr/bin/env bash
# Runs one fuzzer for long, under the sanitizers of the asan preset:
#   scripts/fuzz.sh settings_reader|color_text|power_supply|specifier_list|api_request|access_header|battery_history [SECONDS]
# New inputs go to build-asan/fuzz/corpus/NAME, a crash to build-asan/fuzz/NAME-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-}
seconds=${2:-600}
if [ -z "$name" ] || [ ! -d "fuzz/corpus/$name" ]; then
  echo "usage: scripts/fuzz.sh settings_reader|color_text|power_supply|specifier_list|api_request|access_header|battery_history [SECONDS]" >&2
  exit 2
fi
# Larger inputs where they reach a limit of the reader, as fuzz/CMakeLists.txt has it.
case "$name" in
  settings_reader) max_len=(-max_len=70000) ;;
  api_request | battery_history) max_len=(-max_len=20000) ;;
  *) max_len=() ;;
esac
cmake --preset asan >/dev/null
cmake --build --preset asan --target "${name}_fuzzer"
mkdir -p "build-asan/fuzz/corpus/$name"
LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt" \
  nice "build-asan/bin/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 "${max_len[@]}" \
  -print_final_stats=1 -artifact_prefix="build-asan/fuzz/$name-" "build-asan/fuzz/corpus/$name" "fuzz/corpus/$name"
