#!/usr/bin/env bash
# Sets up the machine, builds the host build and runs the library's main job in a JVM.
# Arguments go to the Java launcher.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh >/dev/null
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" >/dev/null
build=build/host
exec /usr/lib/jvm/java-17-openjdk-amd64/bin/java \
  -Djava.library.path="$build/lib" -cp "$build/java/host.jar" standin.Launcher "$@"
