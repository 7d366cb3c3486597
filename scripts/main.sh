#!/usr/bin/env bash
# Sets up the machine, builds the host build and runs the library's main job in a JVM: the app's
# life cycle with the shipped main game script (assets/main.js), or the script given.
#   [BC_BUILD_DIR=dir] scripts/main.sh [script]    (dir: the host build's, build/host by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=$(scripts/build-host.sh)
java_home=/usr/lib/jvm/java-17-openjdk-amd64
# SpiderMonkey installs signal handlers after the JVM's: the JVM's signal chaining library puts
# them behind the JVM's, as Android's signal chain does.
export LD_PRELOAD="$java_home/lib/server/libjsig.so"
exec "$java_home/bin/java" -Djava.library.path="$build/lib" -Dbramblecove.assets="$root/assets" \
  -cp "$build/java/host.jar" standin.Launcher "$@"
