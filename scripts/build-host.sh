#!/usr/bin/env bash
# Sets up the machine and builds the host build quietly (for the main job and the benchmarks),
# then prints the build's directory. A step that fails prints everything it wrote, and the script
# fails.
#   [BC_BUILD_DIR=dir] scripts/build-host.sh    builds in dir (relative to the checkout, or
#                                               absolute) instead of build/host
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=$(realpath -m "${BC_BUILD_DIR:-build/host}")

log=$(mktemp)
trap 'rm -f "$log"' EXIT
step() { # name, command...
  local name=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "build-host.sh: $name failed:" >&2
    cat "$log" >&2
    exit 1
  fi
}

step "set-up" scripts/setup.sh
step "configuring $build" cmake --preset host -B "$build"
step "building $build" cmake --build "$build" -j "$(nproc)"
echo "$build"
