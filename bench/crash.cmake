# The crash reporter's benchmark: time from a signal to the crash file written, run under
# qemu-arm in the armhf build (the reporter is ARM code), with SpiderMonkey and libstdc++
# mapped, and with more ELF files mapped.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm" AND benchmark_FOUND)
  add_executable(bench_crash crash_bench.cpp)
  target_include_directories(bench_crash PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(bench_crash PRIVATE ${BC_LIBRARY_NAME} bc::jni bc::mozjs
                        bc_platform_android benchmark::benchmark)
  target_compile_definitions(bench_crash PRIVATE
    "BC_BENCH_ELF_FILE=\"${CMAKE_BINARY_DIR}/tests/crash/libfixture.so\""
    "BC_BENCH_JVM_FILE=\"${BC_JVM_LIBRARY}\"")
  add_dependencies(bench_crash bc_crash_fixtures)
  bc_warnings(bench_crash USES_ENGINE)
endif()
