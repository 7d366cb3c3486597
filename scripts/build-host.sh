#!/usr/bin/env bash
# Sets up the machine and builds the host build quietly (for the main job and the benchmarks),
# then prints the build's directory.
#   [BC_BUILD_DIR=dir] scripts/build-host.sh    builds in dir (relative to the checkout, or
#                                               absolute) instead of build/host
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=$(realpath -m "${BC_BUILD_DIR:-build/host}")

scripts/setup.sh >/dev/null
cmake --preset host -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
echo "$build"
