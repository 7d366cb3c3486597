/*
 * Pins the crash hash and the names of signals and signal codes to tables of expected results. The
 * functions are called directly, without a fixture, and the rows do not depend on each other. A
 * number without a name gives "?" rather than null.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "crash/reporter.h"

namespace {

// Each step computes hash * 65599 + byte, modulo 2^32. "a" gives 97, "ab" gives 97 * 65599 + 98 =
// 6363201, and "abc" wraps round to 807794786.
TEST(CrashHash, IsSdbmChainedFromTheGivenHash) {
  struct Case {
    // The hash so far; a null text hands it back unchanged, as the 12345 row shows.
    unsigned start;
    const char* text;
    unsigned expected;
  } cases[] = {
      {0, "abc", 807794786u},
      {0, "", 0},
      {12345, nullptr, 12345},
      {0, "a", 97},
      // Bytes above 0x7f count as unsigned.
      {0, "\xff", 255},
      // Chaining: "ab" then "c" equals "abc".
      {q71strHashCat(0, "ab"), "c", 807794786u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    EXPECT_EQ(q71strHashCat(c.start, c.text), c.expected);
  }
}

// Real signals outside the named set, such as 1 and 9, give "?" just as the invalid 0 and -1 do.
TEST(SignalNames, NameTheHandledSignalsAndSigstop) {
  struct Case {
    int signal;
    const char* name;
  } cases[] = {{4, "SIGILL"},   {6, "SIGABRT"},    {7, "SIGBUS"},   {8, "SIGFPE"}, {11, "SIGSEGV"},
               {13, "SIGPIPE"}, {16, "SIGSTKFLT"}, {19, "SIGSTOP"}, {0, "?"},      {1, "?"},
               {9, "?"},        {31, "?"},         {-1, "?"},       {64, "?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    EXPECT_STREQ(signalName(c.signal), c.name);
  }
}

// A code has meaning only together with its signal: code 1 is ILL_ILLOPC for SIGILL but
// SEGV_MAPERR for SIGSEGV. The rows one past a signal's last code, such as SIGILL 9 and SIGBUS 4,
// check the upper bound, and those with 0 or -6 the lower one.
TEST(SignalNames, NameTheCodesOfTheFaultSignals) {
  struct Case {
    int signal;
    int code;
    const char* name;
  } cases[] = {
      {SIGILL, 1, "ILL_ILLOPC"},
      {SIGILL, 2, "ILL_ILLOPN"},
      {SIGILL, 3, "ILL_ILLADR"},
      {SIGILL, 4, "ILL_ILLTRP"},
      {SIGILL, 5, "ILL_PRVOPC"},
      {SIGILL, 6, "ILL_PRVREG"},
      {SIGILL, 7, "ILL_COPROC"},
      {SIGILL, 8, "ILL_BADSTK"},
      {SIGILL, 9, "?"},
      {SIGBUS, 1, "BUS_ADRALN"},
      {SIGBUS, 2, "BUS_ADRERR"},
      {SIGBUS, 3, "BUS_OBJERR"},
      {SIGBUS, 4, "?"},
      {SIGFPE, 1, "FPE_INTDIV"},
      {SIGFPE, 2, "FPE_INTOVF"},
      {SIGFPE, 3, "FPE_FLTDIV"},
      {SIGFPE, 4, "FPE_FLTOVF"},
      {SIGFPE, 5, "FPE_FLTUND"},
      {SIGFPE, 6, "FPE_FLTRES"},
      {SIGFPE, 7, "FPE_FLTINV"},
      {SIGFPE, 8, "FPE_FLTSUB"},
      {SIGFPE, 9, "?"},
      {SIGSEGV, 1, "SEGV_MAPERR"},
      {SIGSEGV, 2, "SEGV_ACCERR"},
      {SIGSEGV, 3, "?"},
      {SIGSEGV, 0, "?"},
      {SIGSEGV, -6, "?"},
      {SIGABRT, 1, "?"},
      {SIGPIPE, 1, "?"},
      {SIGSTKFLT, 1, "?"},
      {SIGABRT, -6, "?"},
      {99, 1, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + "/" + std::to_string(c.code));
    EXPECT_STREQ(signalCodeName(c.signal, c.code), c.name);
  }
}

}  // namespace
