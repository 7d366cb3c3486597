// The script objects in the real script host, reached through the library's entries: each input
// is a list of calls of the script host's JNI entries (script_program.h), made with the fake JNI
// environment of the tests, which also plays the Java host. Its scripts call the natives of
// BramblecoveBindingsC, MTRand and BramblecoveBindingsCUnitTests with hostile values; the Java
// host answers as the script tells it and calls back into the entries from inside its methods.
//
// Beyond what the sanitizers see, every top-level entry must leave the Java side as JNI requires
// (no local reference alive, no JNI call made while an exception was pending, no reference
// deleted twice) and no script exception pending.
//
// Start the fuzzer with -write_seeds=DIR to write the seed corpus (script_seeds.cpp). With
// BC_FUZZ_SCRIPT_PRINT set it prints each input's steps and scripts (for reproducers), with
// BC_FUZZ_SCRIPT_LOG the library's log lines, and with BC_FUZZ_SCRIPT_STATS the number of inputs,
// script calls and Java calls per second when it exits.
#include <android/log_sink.h>
#include <jni.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Bindings/BramblecoveBindingsTests_jsbindings/autogen_bramblecovebindingstests_jsbindings.h"
#include "bridge/BCBindingsJNI.h"
#include "jnikit/refs.h"
#include "fuzz/script_program.h"
#include "fuzz/script_seeds.h"
#include "jni/app_delegate.h"
#include "platform/engine/event_log.h"
#include "platform/engine/file_utils.h"
#include "platform/script/engine.h"
#include "platform/script/registry.h"
#include "platform/script/script_host.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"
#include "tests/support/fake_jni.h"

// The script host's entries (jni/script_host_entries.cpp).
extern "C" {
jlong Java_standin_engine_ScriptHost_nativeGetInstance(JNIEnv* env, jclass);
void Java_standin_engine_ScriptHost_nativeEvaluateString(JNIEnv* env, jclass, jlong handle,
                                                         jstring text);
jboolean Java_standin_engine_ScriptHost_nativeRunScript(JNIEnv* env, jclass, jlong handle,
                                                        jstring path);
void Java_standin_engine_ScriptHost_nativeStart(JNIEnv* env, jclass, jlong handle);
void Java_standin_engine_ScriptHost_nativeCleanup(JNIEnv* env, jclass, jlong handle);
void Java_standin_engine_ScriptHost_nativeReset(JNIEnv* env, jclass, jlong handle);
}

namespace {

using fuzzscript::Control;
using fuzzscript::Entry;
using fuzzscript::Step;

// A reset of the host every so many inputs, and sooner when the registry holds more than this:
// the generators of getTwisterWithSeed stay rooted until a reset.
constexpr unsigned kResetEvery = 4096;
constexpr unsigned kMaxRooted = 1024;
constexpr unsigned kMaxMappings = 4096;
// How deep Java calls back into the entries from inside its methods, and how often in one input:
// a persistent plan whose script makes Java calls (the unit tests' runner makes hundreds) would
// otherwise multiply them at every level.
constexpr unsigned kMaxJavaDepth = 2;
constexpr unsigned kMaxCallbacks = 32;

// What Java does inside one of its methods, as a script planned it.
struct Plan {
  bool armed = false;
  Step step{};
  unsigned countdown = 0;  // Java calls to let pass first
  bool persistent = false;
  bool javaCatches = false;
};

struct Stats {
  unsigned long long inputs = 0, calls = 0, javaCalls = 0, starts = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

struct Harness {
  bctest::FakeJni* fake = nullptr;
  JNIEnv* env = nullptr;
  script::ScriptHost* host = nullptr;
  std::vector<std::string> paths;  // fuzzscript::kPathCount of them
  const fuzzscript::Program* input = nullptr;
  Plan plan;
  unsigned javaDepth = 0;
  unsigned callbacksLeft = 0;
  unsigned inputsSinceReset = 0;
  bool print = false;
  Stats stats;
};

// Made once and never destroyed: the exit handlers (the engine's shut-down, the removal of the
// script files) use it, whatever their order.
Harness& harness() {
  static Harness* instance = new Harness;
  return *instance;
}

// ---- The Java side ----

// A Java string that Java code makes: the fake's strings-fail switch is about the library's.
jstring javaString(Harness& h, const std::string& text) {
  const bool fails = std::exchange(h.fake->stringsFail, false);
  jstring made = h.env->NewStringUTF(text.c_str());
  h.fake->stringsFail = fails;
  return made;
}

void callEntry(Harness& h, const Step& step) {
  JNIEnv* env = h.env;
  const jlong handle = Java_standin_engine_ScriptHost_nativeGetInstance(env, nullptr);
  const jlong badHandle = handle + 16;
  switch (step.entry) {
    case Entry::Evaluate:
    case Entry::EvaluateBadHandle: {
      if (!h.input || step.argument >= h.input->scripts.size()) return;
      bc::jni::LocalRef<jstring> text(env, javaString(h, h.input->scripts[step.argument]));
      Java_standin_engine_ScriptHost_nativeEvaluateString(
          env, nullptr, step.entry == Entry::Evaluate ? handle : badHandle, text.get());
      return;
    }
    case Entry::EvaluateNull:
      Java_standin_engine_ScriptHost_nativeEvaluateString(env, nullptr, handle, nullptr);
      return;
    case Entry::RunScript: {
      bc::jni::LocalRef<jstring> path(env, javaString(h, h.paths[step.argument % h.paths.size()]));
      Java_standin_engine_ScriptHost_nativeRunScript(env, nullptr, handle, path.get());
      return;
    }
    case Entry::RunScriptNull:
      Java_standin_engine_ScriptHost_nativeRunScript(env, nullptr, handle, nullptr);
      return;
    case Entry::Reset:
      Java_standin_engine_ScriptHost_nativeReset(env, nullptr, handle);
      return;
    case Entry::Cleanup:
      Java_standin_engine_ScriptHost_nativeCleanup(env, nullptr, handle);
      return;
    case Entry::Start:
      Java_standin_engine_ScriptHost_nativeStart(env, nullptr, handle);
      return;
    case Entry::ResetBadHandle:
      Java_standin_engine_ScriptHost_nativeReset(env, nullptr, badHandle);
      return;
    case Entry::GetInstance:
    case Entry::kCount:
      return;
  }
}

// Inside every Java method call: the Java host calls back into the library when a script has
// planned it. Nothing runs while an exception is pending: Java code is unwinding then.
void onJavaCall(const std::string&) {
  Harness& h = harness();
  ++h.stats.javaCalls;
  if (!h.plan.armed || h.javaDepth >= kMaxJavaDepth || h.callbacksLeft == 0 ||
      !h.fake->pendingException().empty())
    return;
  if (h.plan.countdown > 0) {
    --h.plan.countdown;
    return;
  }
  --h.callbacksLeft;
  const Plan plan = h.plan;
  h.plan.armed = plan.persistent;
  ++h.javaDepth;
  callEntry(h, plan.step);
  if (plan.javaCatches) h.env->ExceptionClear();
  --h.javaDepth;
}

// The Java side's answers at the start of each input.
void resetJavaSide(bctest::FakeJni& fake) {
  fake.classMissing = false;
  fake.missingMethods.clear();
  fake.methodThrows = false;
  fake.stringsFail = false;
  fake.longResult = 0;
  fake.intResult = 0;
  fake.booleanResult = 0;
  fake.floatResult = 0;
  fake.nullString = false;
  fake.stringResult.clear();
  fake.trace.clear();
  fake.callsWhilePending.clear();
}

// After a top-level entry, as the JVM would see it when the native method returns (with the
// trace off, the fake records only references deleted that were not alive), and as the engine
// would: a script error is reported and cleared by the host, so an exception still pending comes
// from a native that succeeded with one pending.
void checkAfterEntry(const Harness& h, const Step& step) {
  const bctest::FakeJni& fake = *h.fake;
  const std::size_t live = fake.liveLocalRefs().size();
  JSContext* cx = h.host->context();
  const bool scriptPending = cx && JS_IsExceptionPending(cx);
  if (live == 0 && fake.callsWhilePending.empty() && fake.trace.empty() && !scriptPending) return;
  fprintf(stderr,
          "==fuzz_script_bindings: after the entry (step %u, argument %u): %zu local references "
          "alive, %zu JNI calls with an exception pending%s%s, %zu bad deletions%s\n",
          static_cast<unsigned>(step.entry), step.argument, live, fake.callsWhilePending.size(),
          fake.callsWhilePending.empty() ? "" : ", the first: ",
          fake.callsWhilePending.empty() ? "" : fake.callsWhilePending.front().c_str(),
          fake.trace.size(), scriptPending ? ", a script exception pending" : "");
  abort();
}

// ---- The script side: gc(), the fake's controls and the prelude ----

bool collect(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS_GC(cx);
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

jint saturatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<jint>::max()) return std::numeric_limits<jint>::max();
  if (value <= std::numeric_limits<jint>::min()) return std::numeric_limits<jint>::min();
  return static_cast<jint>(value);
}

// A Java float: out-of-range values become infinities, as a Java narrowing does.
jfloat javaFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<jfloat>::quiet_NaN();
  if (value > std::numeric_limits<jfloat>::max()) return std::numeric_limits<jfloat>::infinity();
  if (value < -std::numeric_limits<jfloat>::max()) return -std::numeric_limits<jfloat>::infinity();
  return static_cast<jfloat>(value);
}

bool utf16Of(JSContext* cx, JS::HandleValue value, std::u16string* out) {
  JS::RootedString text(cx, JS::ToString(cx, value));
  if (!text) return false;
  out->assign(JS_GetStringLength(text), u'\0');
  return JS_CopyStringChars(cx, mozilla::Range<char16_t>(out->data(), out->size()), text);
}

// z.j(control, ...): script_program.h lists the controls.
bool javaControl(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Harness& h = harness();
  bctest::FakeJni& fake = *h.fake;
  int32_t code = 0;
  double number = 0;
  int32_t integer = 0;
  if (!JS::ToInt32(cx, args.get(0), &code)) return false;
  switch (static_cast<Control>(code)) {
    case Control::Throws:
      fake.methodThrows = JS::ToBoolean(args.get(1));
      break;
    case Control::StringsFail:
      fake.stringsFail = JS::ToBoolean(args.get(1));
      break;
    case Control::NullString:
      fake.nullString = JS::ToBoolean(args.get(1));
      break;
    case Control::ClassMissing:
      fake.classMissing = JS::ToBoolean(args.get(1));
      break;
    case Control::IntResult:
      if (!JS::ToNumber(cx, args.get(1), &number)) return false;
      fake.intResult = saturatedInt(number);
      break;
    case Control::LongResult: {
      JS::RootedString text(cx, JS::ToString(cx, args.get(1)));
      JS::UniqueChars chars = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
      if (!chars) return false;
      fake.longResult = strtoll(chars.get(), nullptr, 10);
      break;
    }
    case Control::BooleanResult:
      if (!JS::ToInt32(cx, args.get(1), &integer)) return false;
      fake.booleanResult = static_cast<jboolean>(integer & 0xff);
      break;
    case Control::FloatResult:
      if (!JS::ToNumber(cx, args.get(1), &number)) return false;
      fake.floatResult = javaFloat(number);
      break;
    case Control::StringResult:
      if (!utf16Of(cx, args.get(1), &fake.stringResult)) return false;
      break;
    case Control::MethodMissing: {
      if (!JS::ToInt32(cx, args.get(1), &integer)) return false;
      const auto& rows = fuzzscript::bridgeRows();
      const std::string name = rows[static_cast<std::uint32_t>(integer) % rows.size()].name;
      if (!fake.missingMethods.erase(name)) fake.missingMethods.insert(name);
      break;
    }
    case Control::Pending:
      fake.throwPending("java.lang.RuntimeException");
      break;
    case Control::Plan: {
      int32_t entry = 0, argument = 0, countdown = 0, flags = 0;
      if (!JS::ToInt32(cx, args.get(1), &entry) || !JS::ToInt32(cx, args.get(2), &argument) ||
          !JS::ToInt32(cx, args.get(3), &countdown) || !JS::ToInt32(cx, args.get(4), &flags))
        return false;
      h.plan.armed = true;
      h.plan.step = {static_cast<Entry>(static_cast<std::uint32_t>(entry) %
                                        static_cast<unsigned>(Entry::kCount)),
                     static_cast<unsigned>(argument)};
      h.plan.countdown = static_cast<unsigned>(countdown);
      h.plan.persistent = flags & fuzzscript::kPlanPersistent;
      h.plan.javaCatches = flags & fuzzscript::kPlanJavaCatches;
      break;
    }
    case Control::kCount:
      break;
  }
  args.rval().setUndefined();
  return true;
}

// The harness's object `__fz` (script_program.h), made at every start of the host: references
// to the three constructors as registered, which restore() defines again as the global
// properties they were (enumerable, read-only, deletable) and with which it empties the slots.
const char kPrelude[] = R"JS(
(function () {
  "use strict";
  var kept = [["BramblecoveBindingsC", BramblecoveBindingsC], ["MTRand", MTRand],
              ["BramblecoveBindingsCUnitTests", BramblecoveBindingsCUnitTests]];
  var slots = [undefined, undefined, undefined, undefined];
  var revocable = Proxy.revocable({}, {});
  revocable.revoke();
  var z = {
    B: BramblecoveBindingsC,
    M: MTRand,
    U: BramblecoveBindingsCUnitTests,
    g: slots,
    big: ["a".repeat(3 << 20), "\u{1F600}".repeat(1 << 19), "\0".repeat(1 << 20),
          "\uD800".repeat(1 << 19), "9".repeat(1 << 20)],
    revoked: revocable.proxy,
    j: __fzJava,
    gc: gc,
    restore: function () {
      for (var i = 0; i < kept.length; i++) {
        Object.defineProperty(globalThis, kept[i][0], {
            value: kept[i][1], enumerable: true, writable: false, configurable: true});
      }
      for (var k = 0; k < slots.length; k++) slots[k] = undefined;
    }
  };
  Object.defineProperty(globalThis, "__fz", {value: Object.freeze(z)});
})();
)JS";

// The fuzzer's registration callback, the last of the host's.
void registerFuzzerFunctions(JSContext* cx, JSObject* global) {
  ++harness().stats.starts;
  JS::RootedObject target(cx, global);
  JS_DefineFunction(cx, target, "gc", collect, 0, 0);
  JS_DefineFunction(cx, target, "__fzJava", javaControl, 5, 0);
  JS::CompileOptions options(cx);
  options.setFileAndLine("fuzz prelude", 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  JS::RootedValue ignored(cx);
  if (!source.init(cx, kPrelude, sizeof kPrelude - 1, JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, options, source, &ignored)) {
    fprintf(stderr, "==fuzz_script_bindings: the prelude failed: the host lacks a class\n");
    abort();
  }
}

// The functions that the programs choose from are those of the tables: the objects must carry
// exactly those, in the tables' order.
void checkTables(Harness& h) {
  std::string bridge, unitTests;
  for (const fuzzscript::Row& row : fuzzscript::bridgeRows()) {
    if (strcmp(row.name, "getLocalizedString") != 0)
      bridge += (bridge.empty() ? "" : ",") + std::string(row.name);
  }
  for (const fuzzscript::Row& row : fuzzscript::unitTestRows())
    unitTests += (unitTests.empty() ? "" : ",") + std::string(row.name);
  const std::string check =
      "if (Object.keys(BramblecoveBindingsC).join() !== \"" + bridge +
      "\" || typeof BramblecoveBindingsC.getLocalizedString !== \"function\" ||"
      " Object.keys(BramblecoveBindingsCUnitTests).join() !== \"" +
      unitTests + "\") throw new Error(\"tables\");";
  if (!h.host->evaluateString(check.c_str())) {
    fprintf(stderr, "==fuzz_script_bindings: the script objects differ from the tables\n");
    abort();
  }
}

// ---- Start-up ----

// A file that lives as long as the process and leaves nothing behind however it ends (libFuzzer
// leaves by _Exit after a finding or an interrupt): a memory file, named through its descriptor.
int memoryFile(const char* name, const std::string& content) {
  const int fd = memfd_create(name, 0);
  if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    perror("memory file");
    abort();
  }
  return fd;
}

// The files that RunScript names: real scripts of our own (one that calls the bridge, and one
// each that does not compile, throws, or is no UTF-8), found by absolute path and by a relative
// one through the search path, and paths that are no script: a directory, a file that cannot be
// read, missing ones, the empty path, an empty device file and a file of text that is no script.
void makeScriptFiles(Harness& h) {
  constexpr const char* kDescriptors = "/proc/self/fd";
  const auto path = [&](int fd) { return std::string(kDescriptors) + "/" + std::to_string(fd); };
  const int ok = memoryFile("ok.js",
                            "(function () {\n"
                            "  var id = BramblecoveBindingsC.getUserId();\n"
                            "  __fz.g[1] = BramblecoveBindingsC.getTwisterWithSeed(4);\n"
                            "  __fz.g[1].seed({ valueOf: function () { "
                            "BramblecoveBindingsC.getGameId(); return 4; } });\n"
                            "  return id + __fz.g[1].rand();\n"
                            "})();\n");
  const int syntax = memoryFile("syntax.js", "(function () {\n");
  const int throws = memoryFile("throws.js", "throw new Error(\"from a file\");\n");
  const int binary = memoryFile("binary.js", std::string("\xff\xfe\0var x = 1;\n", 15));
  h.paths = {"/tmp",       "/proc/self/mem",   "/nonexistent/missing.js",
             "missing.js", std::to_string(ok), path(ok),
             path(syntax), path(throws),       path(binary),
             "",           "/dev/null",        "/proc/self/maps"};
  if (h.paths.size() != fuzzscript::kPathCount) abort();
  engine::FileUtils::getInstance()->setSearchPaths({kDescriptors});
}

void printStats() {
  const Stats& s = harness().stats;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
  fprintf(stderr,
          "==fuzz_script_bindings: %llu inputs, %llu script calls, %llu Java calls, %llu starts of "
          "the host in %.1f s: %.0f inputs/s, %.0f script calls/s, %.0f Java calls/s\n",
          s.inputs, s.calls, s.javaCalls, s.starts, seconds, s.inputs / seconds, s.calls / seconds,
          s.javaCalls / seconds);
}

// After an input: the host running, the globals and slots as the prelude made them, the
// engine's event log empty, and a reset when it is due.
void finishInput(Harness& h) {
  if (!h.host->context()) h.host->start();
  if (!h.host->evaluateString("__fz.restore();")) {
    fprintf(stderr, "==fuzz_script_bindings: the host could not be restored\n");
    abort();
  }
  engine::takeEvents();
  if (++h.inputsSinceReset >= kResetEvery || script::rootedCount() > kMaxRooted ||
      script::mappingCount() > kMaxMappings) {
    h.host->reset();
    h.inputsSinceReset = 0;
  }
}

}  // namespace

// The engine maps its garbage-collected heap itself, where LeakSanitizer does not look: all that
// only the heap refers to would show as leaked.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static const char kWriteSeeds[] = "-write_seeds=";
  for (int i = 1; i < *argc; ++i) {
    if (strncmp((*argv)[i], kWriteSeeds, sizeof kWriteSeeds - 1) == 0)
      exit(fuzzscript::writeSeeds((*argv)[i] + sizeof kWriteSeeds - 1) ? 0 : 1);
  }
  // Nor should libFuzzer run each input a second time to look for leaks: a flag of its own,
  // added after the given ones.
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static char noLeakRuns[] = "-detect_leaks=0";
  arguments.push_back(noLeakRuns);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size() - 1);
  *argv = arguments.data();

  Harness& h = harness();
  h.print = getenv("BC_FUZZ_SCRIPT_PRINT") != nullptr;
  android_stub::setLogToStderr(getenv("BC_FUZZ_SCRIPT_LOG") != nullptr);
  if (getenv("BC_FUZZ_SCRIPT_STATS")) atexit(printStats);
  makeScriptFiles(h);

  h.fake = new bctest::FakeJni;
  h.fake->keepTrace = false;
  h.fake->onJavaCall = onJavaCall;
  h.fake->vm()->GetEnv(reinterpret_cast<void**>(&h.env), JNI_VERSION_1_4);
  BCBindingsJNI::setJavaVM(h.fake->vm());
  BramblecoveBindingsC_TestHelpersJNI::setJavaVM(h.fake->vm());

  // The launch's registrations, then the unit tests' class and the fuzzer's own.
  h.host = script::ScriptHost::getOrCreate();
  for (script::ScriptHost::RegistrationCallback callback : kLaunchRegistrations)
    h.host->addRegistrationCallback(callback);
  h.host->addRegistrationCallback(register_all_bramblecovebindingstests);
  h.host->addRegistrationCallback(registerFuzzerFunctions);
  if (!h.host->start()) abort();
  checkTables(h);
  engine::takeEvents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  const fuzzscript::Program program = fuzzscript::decode(data, size);
  if (h.print) fprintf(stderr, "%s", fuzzscript::describe(program).c_str());
  resetJavaSide(*h.fake);
  h.input = &program;
  h.plan = {};
  h.callbacksLeft = kMaxCallbacks;
  for (const Step& step : program.steps) {
    callEntry(h, step);
    checkAfterEntry(h, step);
    h.env->ExceptionClear();  // what the entry left pending, Java's caller catches
  }
  h.plan = {};
  h.input = nullptr;
  finishInput(h);
  ++h.stats.inputs;
  h.stats.calls += program.calls;
  return 0;
}
