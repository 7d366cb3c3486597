# Finds the dependencies of every build: SpiderMonkey, uthash, the JNI headers, the JVM that the
# tests embed, Java for our stand-in classes and the Gson they use, GoogleTest and Google
# Benchmark.

find_package(PkgConfig REQUIRED)
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
add_library(bc::mozjs ALIAS PkgConfig::MOZJS)

# uthash is one architecture-independent header in /usr/include (outside the armhf find root).
find_path(BC_UTHASH_INCLUDE_DIR uthash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(bc_uthash INTERFACE)
target_include_directories(bc_uthash SYSTEM INTERFACE "${BC_UTHASH_INCLUDE_DIR}")
add_library(bc::uthash ALIAS bc_uthash)

# The host's JDK 17, named here alone: its JNI headers, its javac for our Java classes and, in the
# host builds, the JVM of the tests and the main job. Another JDK may be first on the PATH.
set(BC_HOST_JAVA_HOME "/usr/lib/jvm/java-17-openjdk-amd64" CACHE PATH "Host JDK 17")
# JNI headers are the same for both architectures on Linux; take them from the host JDK.
add_library(bc_jni_headers INTERFACE)
target_include_directories(bc_jni_headers SYSTEM INTERFACE
  "${BC_HOST_JAVA_HOME}/include" "${BC_HOST_JAVA_HOME}/include/linux")
add_library(bc::jni ALIAS bc_jni_headers)

# The JVM that test programs create and that runs the Java launcher.
if(CMAKE_CROSSCOMPILING)
  set(BC_TEST_JAVA_HOME "${BC_ARMHF_JAVA_HOME}")
else()
  set(BC_TEST_JAVA_HOME "${BC_HOST_JAVA_HOME}")
endif()
set(BC_JVM_LIBRARY "${BC_TEST_JAVA_HOME}/lib/server/libjvm.so")
set(BC_JSIG_LIBRARY "${BC_TEST_JAVA_HOME}/lib/server/libjsig.so")
if(NOT EXISTS "${BC_JVM_LIBRARY}")
  message(FATAL_ERROR "No JVM at ${BC_JVM_LIBRARY}: run scripts/setup.sh")
endif()
add_library(bc_jvm SHARED IMPORTED)
set_target_properties(bc_jvm PROPERTIES IMPORTED_LOCATION "${BC_JVM_LIBRARY}")
target_link_libraries(bc_jvm INTERFACE bc::jni)
add_library(bc::jvm ALIAS bc_jvm)

# Command prefix that runs the JVM's own launcher for this build's architecture.
if(CMAKE_CROSSCOMPILING)
  set(BC_JAVA_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} "${BC_TEST_JAVA_HOME}/bin/java"
      -Djdk.lang.Process.launchMechanism=VFORK)
else()
  set(BC_JAVA_COMMAND "${BC_TEST_JAVA_HOME}/bin/java")
endif()

# Our Java classes are compiled by the host's javac in every build. FindJava takes tools already
# named as found, and would otherwise search the PATH too.
set(JAVA_HOME "${BC_HOST_JAVA_HOME}")
foreach(tool java javac jar)
  string(TOUPPER "${tool}" upper)
  set(Java_${upper}_EXECUTABLE "${BC_HOST_JAVA_HOME}/bin/${tool}")
endforeach()
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

# Gson, behind the mock store's JSON: one architecture-independent jar in /usr/share/java (outside
# the armhf find root), which every JVM of ours reads through the host jars (java/CMakeLists.txt).
find_file(BC_GSON_JAR gson.jar PATHS /usr/share/java NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT BC_GSON_JAR)
  message(FATAL_ERROR "No Gson at /usr/share/java/gson.jar: run scripts/setup.sh")
endif()

find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark QUIET)
