# 32-bit ARM (armhf) cross build. Programs run under qemu-arm; the SpiderMonkey headers and the
# armhf JVM come from .deps/armhf, which scripts/setup.sh unpacks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

get_filename_component(BC_ARMHF_DEPS "${CMAKE_CURRENT_LIST_DIR}/../.deps/armhf" ABSOLUTE)
set(BC_ARMHF_SYSROOT "${BC_ARMHF_DEPS}/sysroot")
set(BC_ARMHF_JAVA_HOME "${BC_ARMHF_DEPS}/jre/usr/lib/jvm/java-17-openjdk-armhf")

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf "${BC_ARMHF_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's multiarch layout keeps armhf libraries and their CMake packages under
# /usr/lib/arm-linux-gnueabihf, outside the find root.
list(APPEND CMAKE_LIBRARY_PATH /usr/lib/arm-linux-gnueabihf)
set(GTest_DIR /usr/lib/arm-linux-gnueabihf/cmake/GTest CACHE PATH "")
set(benchmark_DIR /usr/lib/arm-linux-gnueabihf/cmake/benchmark CACHE PATH "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${BC_ARMHF_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${BC_ARMHF_SYSROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig")
