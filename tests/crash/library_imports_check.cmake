# Fails on any function the built library takes from the C library that Android's C library
# does not offer on 32-bit ARM at API level 21 (LIST: one name a line, '#' comments), so that
# the library links and loads on a device. The armhf build links against glibc: its headers
# turn a few calls into names of their own, which are compared as the functions the source
# calls. Variables: NM LIBRARY LIST.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${NM}" -D --undefined-only "${LIBRARY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
file(STRINGS "${LIST}" offered REGEX "^[^#]")
list(LENGTH offered offeredCount)
if(offeredCount LESS 1000)
  message(FATAL_ERROR "${LIST} lists only ${offeredCount} names")
endif()

# What glibc's headers emit for a call, and the function called.
set(aliases
  "__errno_location=__errno"
  "__assert_fail=__assert2"
  "__sigsetjmp=sigsetjmp"      # the sigsetjmp macro
  "__longjmp_chk=longjmp")     # longjmp and siglongjmp under _FORTIFY_SOURCE
# Not the C library's: the C++ runtime and everything else mangled (the engine's interface
# among it), the engine's C interface (its allocator, which its headers call inline), the
# compiler's helpers and unwinder, the weak hooks of the start files, the JVM.
set(elsewhere
  "^_Z" "^__cxa_" "^__gxx_personality_" "^__dynamic_cast$" "^moz_" "^JS_"
  "^__aeabi_" "^__gnu_" "^_Unwind_" "^__gcc_personality_v0$" "^__[a-z]+[sdt]i[0-9]$"
  "^_ITM_(de)?registerTMCloneTable$" "^__gmon_start__$"
  "^JNI_" "^JVM_")

string(REPLACE "\n" ";" lines "${out}")
set(imports 0)
set(missing "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[Uw] +([^@ ]+)")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  math(EXPR imports "${imports} + 1")
  set(called "${name}")
  foreach(alias IN LISTS aliases)
    if(alias MATCHES "^${name}=(.+)$")
      set(called "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(called MATCHES "^__isoc(99|23)_(.+)$")     # scanf family, strtol family
    set(called "${CMAKE_MATCH_2}")
  elseif(called MATCHES "^__(.+)_chk$" AND NOT called IN_LIST offered)   # _FORTIFY_SOURCE
    set(called "${CMAKE_MATCH_1}")
  endif()
  if(called IN_LIST offered)
    continue()
  endif()
  set(known FALSE)
  foreach(pattern IN LISTS elsewhere)
    if(name MATCHES "${pattern}")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    list(APPEND missing "${name}")
  endif()
endforeach()

if(imports EQUAL 0)
  message(FATAL_ERROR "${NM} lists no imports of ${LIBRARY}")
endif()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${LIBRARY} takes from the C library what Android's lacks:\n  ${text}")
endif()
message(STATUS "${imports} imports, each offered on the device or not the C library's")
