// What the script bindings add to a host call: a script's BramblecoveBindingsC.getUserId()
// against its floor, the same loop calling a trivial native (the engine's own cost of a native
// call) plus the facade's getUserId from C++ (the host call). The Java host answers at once.
// Also a reset of the script host with every registration against a bare context and global.
// Run with --benchmark_repetitions and --benchmark_enable_random_interleaving.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"
#include "bridge/BramblecoveBindingsC.h"
#include "platform/script/script_host.h"
#include "tests/support/jvm.h"

namespace {

constexpr int kCallsPerBatch = 1000;

// The floor of the engine's call: a native that does nothing, on an object of its own.
bool trivialNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

// The same work as the generated getUserId written by hand, as tightly as it goes: the host
// call, and its id as the language's number text.
bool handWrittenGetUserId(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNumber(static_cast<double>(BramblecoveBindingsC::getUserId()));
  JSString* text = JS::ToString(cx, args.rval());
  if (!text) return false;
  args.rval().setString(text);
  return true;
}

void registerFloor(JSContext* cx, JSObject* global) {
  JS::RootedObject target(cx, global);
  JS::RootedObject floor(cx, JS_NewPlainObject(cx));
  JS_DefineFunction(cx, floor, "trivial", trivialNative, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT);
  JS_DefineFunction(cx, floor, "getUserId", handWrittenGetUserId, 0,
                    JSPROP_ENUMERATE | JSPROP_PERMANENT);
  JS_DefineProperty(cx, target, "Floor", floor, JSPROP_ENUMERATE | JSPROP_READONLY);
}

script::ScriptHost* bridgeHost() {
  script::ScriptHost* host = script::ScriptHost::getOrCreate();
  if (host->registrationCallbacks().size() == 1) {
    host->addRegistrationCallback(register_all_bramblecovebindings);
    host->addRegistrationCallback(register_bramblecovebindings_js_extensions);
    host->addRegistrationCallback(registerFloor);
  }
  if (!host->context()) host->start();
  return host;
}

// A script function that makes kCallsPerBatch calls of `call`, run once per iteration.
void scriptBatch(benchmark::State& state, const char* function, const char* call) {
  script::ScriptHost* host = bridgeHost();
  JSContext* cx = host->context();
  const std::string source = std::string("function ") + function + "(n) {" +
                             "  for (var i = 0; i < n; ++i) " + call + "; }";
  if (!host->evaluateString(source.c_str())) abort();
  JS::RootedObject global(cx, host->global());
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(kCallsPerBatch);
  JS::RootedValue ignored(cx);
  for (auto _ : state) {
    if (!JS_CallFunctionName(cx, global, function, args, &ignored)) abort();
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerBatch);
}

void GetUserIdFromScript(benchmark::State& state) {
  scriptBatch(state, "callGetUserId", "BramblecoveBindingsC.getUserId()");
}
BENCHMARK(GetUserIdFromScript)->Name("Script/GetUserId");

void HandWrittenFromScript(benchmark::State& state) {
  scriptBatch(state, "callHandWritten", "Floor.getUserId()");
}
BENCHMARK(HandWrittenFromScript)->Name("Script/HandWrittenGetUserId");

void TrivialNativeFromScript(benchmark::State& state) {
  scriptBatch(state, "callTrivial", "Floor.trivial()");
}
BENCHMARK(TrivialNativeFromScript)->Name("Script/TrivialNative");

void GetUserIdFromCpp(benchmark::State& state) {
  bridgeHost();  // the same process state as the script variants
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerBatch; ++i) {
      benchmark::DoNotOptimize(BramblecoveBindingsC::getUserId());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerBatch);
}
BENCHMARK(GetUserIdFromCpp)->Name("Cpp/GetUserId");

void ScriptHostReset(benchmark::State& state) {
  script::ScriptHost* host = bridgeHost();
  for (auto _ : state) {
    if (!host->reset()) abort();
  }
}
BENCHMARK(ScriptHostReset)->Name("Reset/ScriptHost")->Unit(benchmark::kMicrosecond);

const JSClass kBareGlobal = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

void BareContextAndGlobal(benchmark::State& state) {
  bridgeHost()->cleanup();  // one live context per thread
  for (auto _ : state) {
    JSContext* cx = JS_NewContext(8 * 1024 * 1024);
    JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xffffffff);
    JS_SetNativeStackQuota(cx, 500000);
    if (!JS::InitSelfHostedCode(cx)) abort();
    {
      JS::RealmOptions options;
      JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kBareGlobal, nullptr,
                                                     JS::FireOnNewGlobalHook, options));
      JSAutoRealm realm(cx, global);
      if (!JS::InitRealmStandardClasses(cx)) abort();
    }
    JS_DestroyContext(cx);
  }
  bridgeHost();
}
BENCHMARK(BareContextAndGlobal)->Name("Reset/BareContext")->Unit(benchmark::kMicrosecond);

long residentKiB() {
  long pages = 0, resident = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The resident memory that a started script host takes, and its growth over a million host
// calls from a script (after a warm-up), which must stay flat. Given with the results.
void measureMemory() {
  const long beforeStart = residentKiB();
  script::ScriptHost* host = bridgeHost();
  JS_GC(host->context());
  const long started = residentKiB();
  const char* loop =
      "function calls(n) { for (var i = 0; i < n; ++i) {"
      "  BramblecoveBindingsC.getUserId(); BramblecoveBindingsC.sendMove('move ' + (i & 63), 'x');"
      "} }";
  if (!host->evaluateString(loop) || !host->evaluateString("calls(100000);")) abort();
  JS_GC(host->context());
  const long warm = residentKiB();
  if (!host->evaluateString("calls(500000);")) abort();  // two host calls each
  JS_GC(host->context());
  const long after = residentKiB();
  benchmark::AddCustomContext("script_host_resident_kib", std::to_string(started - beforeStart));
  benchmark::AddCustomContext("million_host_calls_growth_kib", std::to_string(after - warm));
}

}  // namespace

int main(int argc, char** argv) {
  bctest::startJvm();
  bctest::beforeVmDestroyed(script::ScriptHost::shutdownEngine);
  benchmark::Initialize(&argc, argv);
  measureMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bctest::stopJvm();
  return 0;
}
