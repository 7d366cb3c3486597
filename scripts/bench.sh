#!/usr/bin/env bash
# Sets up the machine, builds the host build, runs the benchmarks (each program's variants
# interleaved within its repetitions) and ends with a summary: each measure's ratio, its spread
# over the repetitions and its goal. The crash reporter's benchmark runs too, under qemu-arm,
# when the armhf build has it (scripts/test.sh builds it).
#   [BC_BUILD_DIR=dir] [BC_BENCH_REPETITIONS=n] scripts/bench.sh [benchmark option...]
# (dir: as for scripts/build-host.sh; n: 21 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bench=$(scripts/build-host.sh)/bench
results=$bench/results
rm -rf "$results" && mkdir -p "$results"
repetitions=${BC_BENCH_REPETITIONS:-21}
# One core for all: a shared machine moves figures less on a core of its own.
pin=(taskset -c "$(($(nproc) - 1))")

run() { # program, then its own options
  local program=$1 name
  name=$(basename "$program")
  shift
  echo "=== $name ==="
  "$@" --benchmark_out="$results/$name.json" --benchmark_out_format=json
}

for program in bench_mtrand bench_bridge_host_call bench_script_bindings; do
  config="$bench/$program.jvm"
  if [ -f "$config" ]; then export BC_TEST_JVM_CONFIG="$config"; fi
  run "$program" "${pin[@]}" "$bench/$program" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_min_time=0.1 "$@"
  unset BC_TEST_JVM_CONFIG
done

crash=build/armhf/bench/bench_crash
if [ -x "$crash" ]; then
  run bench_crash qemu-arm "$crash"
fi

echo "=== summary ==="
python3 scripts/bench_summary.py "$results"/*.json
