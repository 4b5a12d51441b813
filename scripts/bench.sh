#!/usr/bin/env bash
# Builds the bench preset and measures what Quorvel costs its host, each measure
# beside the raw work it stands for, in one run pinned to one core. Prints one
# line per row: the time with Quorvel, the raw time, their ratio, and the heap
# allocations per operation of both where the row counts them. Then, the same
# way, the device's incremental renders of the Settings app's window beside
# full renders. Google Benchmark's own reports go to build-bench/bench.log.
#
#   scripts/bench.sh [Google Benchmark options, e.g. --benchmark_filter=draw]
#   BENCH_CORE=N picks the core (default: the last one).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
core=${BENCH_CORE:-$(($(nproc) - 1))}
log=build-bench/bench.log
echo "bench: running on core $core (details in $log)"
options=(--benchmark_repetitions=3 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true)
taskset -c "$core" build-bench/bin/quorvel_bench "${options[@]}" "$@" 2>"$log"
echo
taskset -c "$core" build-bench/bin/quorvel_render_bench "${options[@]}" "$@" 2>>"$log"
library=build-bench/lib/Quorvel.dylib
echo "Quorvel.dylib: $(readelf -rW "$library" | grep -c '^[0-9a-f]\{8,\} ') dynamic relocations," \
  "$(nm -D --defined-only "$library" | wc -l) exported symbols"
