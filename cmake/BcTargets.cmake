# Helpers for our own targets: warnings, sanitizers, folder libraries and tests.

if(BC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors on our own code. SpiderMonkey's headers and classes trip warnings with false
# positives (GCC's on JS::Rooted; GCC's and Clang's on JSClass initialisers); targets that
# include them pass USES_ENGINE.
function(bc_warnings target)
  cmake_parse_arguments(ARG "USES_ENGINE" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(ARG_USES_ENGINE)
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
  if(ARG_USES_ENGINE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
    # On 32-bit ARM, GCC notes that passing JS::Handle by value changed in GCC 7.1: both sides of
    # every call are built by this compiler.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
      target_compile_options(${target} PRIVATE -Wno-psabi)
    endif()
  endif()
endfunction()

# What marks a declaration of the library's exported interface.
set(BC_EXPORT_DEFINITION "BC_EXPORT=__attribute__((visibility(\"default\")))")

# One object library per folder, linked into the shared library.
#   bc_folder_library(name [USES_ENGINE] SOURCES ... [LIBS ...])
# Every symbol is hidden, inline functions too: the library exports only the declarations marked
# BC_EXPORT (and JNI's JNIEXPORT), its named interface, which tests/library/exports.txt lists and
# the export test checks. Calls inside the library bind directly, those into its exported
# interface too (the library links with -Bsymbolic-functions): nothing interposes them, and
# every host call crosses a few (natives, facade, JNI members), which link-time optimisation may
# then fold together.
function(bc_folder_library name)
  cmake_parse_arguments(ARG "USES_ENGINE" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  target_compile_definitions(${name} PUBLIC "${BC_EXPORT_DEFINITION}")
  if(ARG_USES_ENGINE)
    bc_warnings(${name} USES_ENGINE)
  else()
    bc_warnings(${name})
  endif()
  target_link_libraries(${BC_LIBRARY_NAME} PRIVATE ${name})
  set_property(GLOBAL APPEND PROPERTY BC_LIBRARY_PARTS ${name})
endfunction()

# A GoogleTest program. Each test runs in its own process (one JVM per process for JVM tests).
#   bc_test(name SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [WHOLE] [USES_ENGINE])
# WHOLE registers the program as one CTest entry instead of one entry per test; JVM programs in
# the armhf build use it, since each JVM start costs seconds under qemu.
function(bc_test name)
  cmake_parse_arguments(ARG "WHOLE;USES_ENGINE" "" "SOURCES;LIBS;ENVIRONMENT;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  if(ARG_USES_ENGINE)
    bc_warnings(${name} USES_ENGINE)
  else()
    bc_warnings(${name})
  endif()
  if(ARG_WHOLE)
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         EXTRA_ARGS ${ARG_ARGS}
                         PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# A program in a JVM that reaches the library's internals. Its code (SOURCES, with its main)
# lives in a shared library of its own, `name`_code, beside the library's internals, and the JVM
# loads that one as the library (bc_jvm_run): the program's code, the native methods that Java
# calls and the VM that the load entry stores then share one copy of the library's state. The
# program `name` only loads it (tests/support/main_in_library.cpp), and holds PROGRAM_LIBS: a
# program's own operator new must be there, ahead of every library (the sanitizers' too).
# Include directories and definitions given to `name` reach the code.
#   bc_library_program(name SOURCES ... [LIBS ...] [PROGRAM_LIBS ...] [USES_ENGINE])
function(bc_library_program name)
  cmake_parse_arguments(ARG "USES_ENGINE" "" "SOURCES;LIBS;PROGRAM_LIBS" ${ARGN})
  set(code ${name}_code)
  add_library(${code} SHARED ${ARG_SOURCES})
  target_include_directories(${code} PRIVATE "${PROJECT_SOURCE_DIR}"
                             $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${code} PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_link_libraries(${code} PRIVATE bc_test_jvm bc_library_internals ${ARG_LIBS})
  # The library's calls into its exported interface bind inside it, as in the library itself.
  target_link_options(${code} PRIVATE -Wl,-Bsymbolic-functions)
  set_target_properties(${code} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    BUILD_RPATH "${BC_TEST_JAVA_HOME}/lib/server")
  add_executable(${name} "${PROJECT_SOURCE_DIR}/tests/support/main_in_library.cpp")
  target_link_libraries(${name} PRIVATE ${ARG_PROGRAM_LIBS} ${code})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${BC_TEST_JAVA_HOME}/lib/server")
  if(ARG_USES_ENGINE)
    bc_warnings(${code} USES_ENGINE)
  else()
    bc_warnings(${code})
  endif()
endfunction()

# A GoogleTest program that runs inside a JVM (tests/support/jvm.h), as bc_library_program makes
# it. Register each class path it runs with through bc_jvm_run.
#   bc_jvm_test(name SOURCES ... [LIBS ...] [PROGRAM_LIBS ...] [USES_ENGINE])
function(bc_jvm_test name)
  cmake_parse_arguments(ARG "USES_ENGINE" "" "SOURCES;LIBS;PROGRAM_LIBS" ${ARGN})
  set(engine)
  if(ARG_USES_ENGINE)
    set(engine USES_ENGINE)
  endif()
  bc_library_program(${name} ${engine}
    SOURCES ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/gtest_main.cpp"
    LIBS ${ARG_LIBS} GTest::gtest GTest::gmock
    PROGRAM_LIBS ${ARG_PROGRAM_LIBS})
endfunction()

# Runs a bc_jvm_test program's tests (those FILTER selects) with HOST as the class path. The JVM's
# settings reach the program through a file that BC_TEST_JVM_CONFIG names (tests/support/jvm.h).
#   bc_jvm_run(program HOST class-path [FILTER gtest-filter] [SUFFIX name-suffix]
#              [JVM_OPTIONS option...])
# In the armhf build each run is one CTest entry: a JVM start costs seconds under qemu.
function(bc_jvm_run program)
  cmake_parse_arguments(ARG "" "HOST;FILTER;SUFFIX" "JVM_OPTIONS" ${ARGN})
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  set(config "${CMAKE_CURRENT_BINARY_DIR}/${program}${ARG_SUFFIX}.jvm")
  set(content "classpath=${ARG_HOST}\nlibrary=$<TARGET_FILE:${program}_code>\n")
  foreach(option IN LISTS ARG_JVM_OPTIONS)
    string(APPEND content "option=${option}\n")
  endforeach()
  file(GENERATE OUTPUT "${config}" CONTENT "${content}")
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${program}${ARG_SUFFIX} COMMAND ${program} "--gtest_filter=${ARG_FILTER}")
    set_tests_properties(${program}${ARG_SUFFIX} PROPERTIES
      ENVIRONMENT "BC_TEST_JVM_CONFIG=${config}")
  else()
    gtest_discover_tests(${program}
      TEST_FILTER "${ARG_FILTER}"
      TEST_SUFFIX "${ARG_SUFFIX}"
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "BC_TEST_JVM_CONFIG=${config}")
  endif()
endfunction()
