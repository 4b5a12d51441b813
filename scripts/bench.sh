#!/usr/bin/env bash
# Builds the bench preset and measures what Quorvel costs its host, each measure
# beside the raw work it stands for. Prints one line per row: the measure with
# Quorvel, the raw one, their ratio, and the heap allocations per operation of
# both where the row counts them. The time mode then measures the device's
# incremental renders of the Settings app's window the same way, beside full renders.
#
#   scripts/bench.sh [Google Benchmark options, e.g. --benchmark_filter=draw]
#       CPU time per operation, in one run pinned to one core. Google
#       Benchmark's own report goes to build-bench/bench.log.
#       BENCH_CORE=N picks the core (default: the last one).
#   scripts/bench.sh --instructions [ROW...]
#       Instructions per operation, counted under callgrind: the same number on
#       every run, however busy the machine. Only the measured operations are
#       counted; callgrind's dumps stay in build-bench/callgrind/ for
#       callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."

instructions=0
if [ "${1:-}" = --instructions ]; then
  instructions=1
  shift
  if ! command -v valgrind >/dev/null; then
    echo "bench: --instructions needs valgrind (scripts/setup.sh installs it)" >&2
    exit 1
  fi
fi

cmake --preset bench >/dev/null
cmake --build --preset bench
library=build-bench/lib/Quorvel.dylib
relocations() {
  echo "Quorvel.dylib: $(readelf -rW "$library" | grep -c '^[0-9a-f]\{8,\} ') dynamic relocations," \
    "$(nm -D --defined-only "$library" | wc -l) exported symbols"
}

if [ "$instructions" = 1 ]; then
  dumps=build-bench/callgrind
  rm -rf "$dumps"
  mkdir -p "$dumps"
  echo "bench: counting instructions under callgrind (dumps and valgrind's log in $dumps)"
  # Collection is off until the bench switches it on around the measured
  # operations; the start-up row's host processes are followed and count
  # their own dlopen. An empty environment: its size moves the stack, and with
  # it the alignment of buffers that the string functions' fast paths depend on.
  env -i "$(command -v valgrind)" --tool=callgrind --collect-atstart=no --trace-children=yes \
    --callgrind-out-file="$dumps/callgrind.out.%p" --log-file="$dumps/valgrind.%p.log" \
    build-bench/bin/quorvel_bench --instructions "$dumps" "$@"
  relocations
  exit
fi

core=${BENCH_CORE:-$(($(nproc) - 1))}
log=build-bench/bench.log
echo "bench: running on core $core (details in $log)"
taskset -c "$core" build-bench/bin/quorvel_bench --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true "$@" 2>"$log"
echo
taskset -c "$core" build-bench/bin/quorvel_render_bench --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true "$@" 2>>"$log"
relocations
