# Runs crashtest.CrashProbe in the armhf JVM under qemu-arm, with the JVM's signal-chaining
# library preloaded (as Android chains app handlers behind the runtime's), and checks that the
# crash left a complete report. Variables: QEMU JAVA JSIG CLASSPATH LIBRARY PROBE DIR.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(
  COMMAND "${QEMU}" -E "LD_PRELOAD=${JSIG}" "${JAVA}" -Djdk.lang.Process.launchMechanism=VFORK
          "-XX:ErrorFile=${DIR}/hs_err.log" -XX:-CreateCoredumpOnCrash
          -cp "${CLASSPATH}" crashtest.CrashProbe "${LIBRARY}" "${PROBE}" "${DIR}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 240)

function(fail why)
  message(FATAL_ERROR "${why}\n--- result: ${result}\n--- stderr:\n${err}\n--- crash file:\n${report}")
endfunction()

set(report "")
if(EXISTS "${DIR}/crash.report")
  file(READ "${DIR}/crash.report" report)
endif()
if(result EQUAL 0)
  fail("the JVM survived the crash")
endif()
foreach(text
    "probe: null check handled"
    "probe: crashing"
    "E/PBCNative: android_sigaction 11 "
    "I/PBCNative: crashfile written.")
  string(FIND "${err}" "${text}" at)
  if(at LESS 0)
    fail("stderr lacks \"${text}\"")
  endif()
endforeach()
string(FIND "${err}" "probe: still alive" at)
if(at GREATER_EQUAL 0)
  fail("the crash returned to Java")
endif()
set(start "Setup Complete... CrashDump begins below...\n===========================================\nunwind_backtrace_signal_arch returned ")
string(FIND "${report}" "${start}" at)
if(NOT at EQUAL 0)
  fail("the crash file does not begin with the preamble and a report")
endif()
# The SIGSEGV report: frame 0 in the library, frame 1 in the probe's native method.
string(REGEX MATCH
  "signal 11 \\(SIGSEGV\\), code 1 \\(SEGV_MAPERR\\), fault addr 0x8\nBACKTRACE:\n #00 pc [0-9a-f]+ [^\n]*/libbramblecove\\.so \\(q71strHashCat\\+[0-9]+\\)\n #01 pc [0-9a-f]+ [^\n]*/libbcprobe\\.so \\(Java_crashtest_CrashProbe_crashInLibrary\\+[0-9]+\\)\n"
  frames "${report}")
if(frames STREQUAL "")
  fail("the crash file lacks the SIGSEGV report's signal and frame lines")
endif()
string(REGEX MATCH " \\| ([0-9]+)" hash "${report}")
if(hash STREQUAL "" OR CMAKE_MATCH_1 EQUAL 0)
  fail("the first report's hash is missing or 0 (frame 0 is in the library)")
endif()
file(REMOVE_RECURSE "${DIR}")
