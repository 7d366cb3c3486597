// Functions whose names stand for huge texts (the types of deep_names.h in C++), reached
// through plain C entries. A library of its own, built without debug information: the compiler
// would write each type's whole name into it, and nm -C on such names would never finish.
#include "deep_names_fixture.h"

template <class A, class B>
struct P {};

namespace {

template <int N>
struct NestedPairs {
  using type = P<typename NestedPairs<N - 1>::type, typename NestedPairs<N - 1>::type>;
};
template <>
struct NestedPairs<0> {
  using type = P<int, int>;
};

int* volatile g_null = nullptr;

}  // namespace

// Not in a namespace, so that the 30-level name is the 225 characters "_Z5crashP1PIS_IS_I...".
__attribute__((noinline)) void crash(NestedPairs<30>::type*) { *g_null = 30; }
__attribute__((noinline)) void crash(NestedPairs<60>::type*) { *g_null = 60; }
__attribute__((noinline)) void crash(NestedPairs<130>::type*) { *g_null = 130; }

// One pack expansion whose pattern, P<30 levels, X>, holds its pack after all of them.
template <class... X>
__attribute__((noinline)) void crashInPack(P<NestedPairs<30>::type, X>*...) {
  *g_null = 1;
}

extern "C" void bcCrashWithNestedPairs(int depth) {
  switch (depth) {
    case 30:
      crash(static_cast<NestedPairs<30>::type*>(nullptr));
      break;
    case 60:
      crash(static_cast<NestedPairs<60>::type*>(nullptr));
      break;
    case 130:
      crash(static_cast<NestedPairs<130>::type*>(nullptr));
      break;
  }
}

extern "C" void bcCrashInPackExpansion() { crashInPack<int>(nullptr); }

extern "C" const void* bcPackExpansionFunction() {
  return reinterpret_cast<const void*>(&crashInPack<int>);
}
