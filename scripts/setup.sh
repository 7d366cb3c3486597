#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine. Safe to run again:
# it only installs what is missing and only unpacks the armhf sysroot and JVM once.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
armhf=$root/.deps/armhf

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi

# One setup at a time on a machine (apt and dpkg take their own locks and fail when they meet).
mkdir -p "$root/.deps"
exec 9>"$root/.deps/.setup.lock"
flock 9
export DEBIAN_FRONTEND=noninteractive

host_packages=(
  build-essential cmake ninja-build pkg-config python3
  libmozjs-102-dev uthash-dev openjdk-17-jdk-headless libgoogle-gson-java
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user
)
armhf_packages=(
  libmozjs-102-0:armhf uthash-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf libbenchmark-dev:armhf
)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $sudo dpkg --add-architecture armhf
fi

todo=$(missing "${host_packages[@]}" "${armhf_packages[@]}")
if [ -n "$todo" ] || [ ! -f "$armhf/sysroot/.unpacked" ] || [ ! -f "$armhf/jre/.unpacked" ]; then
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  [ -z "$todo" ] || $sudo apt-get install -y -qq --no-install-recommends $todo
fi

# The armhf SpiderMonkey headers conflict with the amd64 -dev package, and installing the armhf
# JVM through apt would replace much of the host's Java: unpack both into .deps/armhf instead.
unpack() { # package, destination
  local package=$1 dest=$2 work
  [ -f "$dest/.unpacked" ] && return 0
  work=$(mktemp -d)
  (cd "$work" && apt-get download -qq "$package" 2>/dev/null)
  rm -rf "$dest" && mkdir -p "$dest"
  dpkg-deb -x "$work"/*.deb "$dest"
  rm -rf "$work"
  touch "$dest/.unpacked"
}

unpack libmozjs-102-dev:armhf "$armhf/sysroot"
ln -sfn /usr/lib/arm-linux-gnueabihf/libmozjs-102.so.0 \
  "$armhf/sysroot/usr/lib/arm-linux-gnueabihf/libmozjs-102.so"

unpack openjdk-17-jre-headless:armhf "$armhf/jre"
# The JVM's configuration links point at /etc/java-17-openjdk; point them into the unpacked tree.
find "$armhf/jre/usr/lib/jvm" -type l -lname '/etc/*' | while read -r link; do
  ln -sfn "$armhf/jre$(readlink "$link")" "$link"
done

echo "setup: done"
