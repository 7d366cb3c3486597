// What the script bindings add: getUserId called by a script against the facade called from
// C++ (both reaching the Java host, which answers at once), and a reset of the script host with
// every registration against a bare context and global.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"
#include "bridge/BramblecoveBindingsC.h"
#include "platform/script/script_host.h"
#include "tests/support/jvm.h"

namespace {

constexpr int kCallsPerBatch = 1000;

script::ScriptHost* bridgeHost() {
  script::ScriptHost* host = script::ScriptHost::getOrCreate();
  if (host->registrationCallbacks().size() == 1) {
    host->addRegistrationCallback(register_all_bramblecovebindings);
    host->addRegistrationCallback(register_bramblecovebindings_js_extensions);
  }
  host->start();
  return host;
}

void BM_GetUserIdFromCpp(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerBatch; ++i) {
      benchmark::DoNotOptimize(BramblecoveBindingsC::getUserId());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerBatch);
}
BENCHMARK(BM_GetUserIdFromCpp);

void BM_GetUserIdFromScript(benchmark::State& state) {
  script::ScriptHost* host = bridgeHost();
  JSContext* cx = host->context();
  host->evaluateString("function callGetUserId(n) {"
                       "  for (var i = 0; i < n; ++i) BramblecoveBindingsC.getUserId(); }");
  JS::RootedObject global(cx, host->global());
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(kCallsPerBatch);
  JS::RootedValue ignored(cx);
  for (auto _ : state) {
    if (!JS_CallFunctionName(cx, global, "callGetUserId", args, &ignored)) abort();
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerBatch);
}
BENCHMARK(BM_GetUserIdFromScript);

void BM_ScriptHostReset(benchmark::State& state) {
  script::ScriptHost* host = bridgeHost();
  for (auto _ : state) {
    if (!host->reset()) abort();
  }
}
BENCHMARK(BM_ScriptHostReset)->Unit(benchmark::kMicrosecond);

const JSClass kBareGlobal = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

void BM_BareContextAndGlobal(benchmark::State& state) {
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
BENCHMARK(BM_BareContextAndGlobal)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bctest::startJvm();
  bctest::beforeVmDestroyed(script::ScriptHost::shutdownEngine);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bctest::stopJvm();
  return 0;
}
