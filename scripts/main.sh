#!/usr/bin/env bash
# Sets up the machine, builds the host build and runs the library's main job in a JVM: the app's
# life cycle with the shipped main game script (assets/main.js), or the script given.
#   [BC_BUILD_DIR=dir] scripts/main.sh [script]    (dir: the host build's, build/host by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=$(scripts/build-host.sh)
# The build writes the launcher's command, which the main_job tests run too.
exec "$build/main-job" "$@"
