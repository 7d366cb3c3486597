#!/usr/bin/env bash
# Sets up the machine, builds the host build and runs the benchmarks.
#   [BC_BUILD_DIR=dir] scripts/bench.sh [benchmark option...]    (dir: as for scripts/build-host.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bench=$(scripts/build-host.sh)/bench
for program in "$bench"/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "=== $name ==="
  if [ -f "$bench/$name.jvm" ]; then export BC_TEST_JVM_CONFIG="$bench/$name.jvm"; fi
  "$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
  unset BC_TEST_JVM_CONFIG
done
