#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: the host build, its sanitizer build, the
# armhf build under qemu-arm and the fuzzers. Stops at the first failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh
jobs=$(nproc)
for preset in ${BC_PRESETS:-host host-asan armhf fuzz}; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== all tests passed ==="
