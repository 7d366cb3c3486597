// One host call through the facade against the same JNI sequence written inline: GetEnv,
// AttachCurrentThread, FindClass, GetStaticMethodID, the call, DeleteLocalRef (and the strings
// each way). The Java host answers at once (host-fast.jar), so the difference is our layer.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/BCBindingsJNI.h"
#include "bridge/BramblecoveBindingsC.h"
#include "tests/support/jvm.h"

namespace {

constexpr const char* kHostClass = "com/tovik/bcframework/jni/BCBindings";

JNIEnv* inlineLookup(jclass* cls, jmethodID* method, const char* name, const char* signature) {
  JNIEnv* env = nullptr;
  bctest::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  bctest::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  *cls = env->FindClass(kHostClass);
  *method = env->GetStaticMethodID(*cls, name, signature);
  return env;
}

void InlineIntQuery(benchmark::State& state) {
  for (auto _ : state) {
    jclass cls;
    jmethodID method;
    JNIEnv* env = inlineLookup(&cls, &method, "getChatCount", "()I");
    jint count = env->CallStaticIntMethod(cls, method);
    env->DeleteLocalRef(cls);
    benchmark::DoNotOptimize(count);
  }
}

void FacadeIntQuery(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BramblecoveBindingsC::getChatCount());
}

void InlineTwoStringCommand(benchmark::State& state) {
  const std::string move = "{\"column\": \"1\", \"row\": \"0\"}", data = "turn 12";
  for (auto _ : state) {
    jclass cls;
    jmethodID method;
    JNIEnv* env =
        inlineLookup(&cls, &method, "sendMove", "(Ljava/lang/String;Ljava/lang/String;)V");
    jstring a = env->NewStringUTF(move.c_str());
    jstring b = env->NewStringUTF(data.c_str());
    env->CallStaticVoidMethod(cls, method, a, b);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(a);
    env->DeleteLocalRef(b);
  }
}

void FacadeTwoStringCommand(benchmark::State& state) {
  const std::string move = "{\"column\": \"1\", \"row\": \"0\"}", data = "turn 12";
  for (auto _ : state) BramblecoveBindingsC::sendMove(move, data);
}

// The host-call layer itself, which takes its texts by reference: the facade's own cost over it
// is the copy of each text argument that its by-value parameters make.
void LayerTwoStringCommand(benchmark::State& state) {
  const std::string move = "{\"column\": \"1\", \"row\": \"0\"}", data = "turn 12";
  for (auto _ : state) BCBindingsJNI::jniSendMove(move, data);
}

void InlineStringQuery(benchmark::State& state) {
  for (auto _ : state) {
    jclass cls;
    jmethodID method;
    JNIEnv* env = inlineLookup(&cls, &method, "getGameData", "()Ljava/lang/String;");
    auto result = static_cast<jstring>(env->CallStaticObjectMethod(cls, method));
    env->DeleteLocalRef(cls);
    const char* chars = env->GetStringUTFChars(result, nullptr);
    std::string text(chars);
    env->ReleaseStringUTFChars(result, chars);
    env->DeleteLocalRef(result);
    benchmark::DoNotOptimize(text);
  }
}

void FacadeStringQuery(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BramblecoveBindingsC::getGameData());
}

BENCHMARK(InlineIntQuery);
BENCHMARK(FacadeIntQuery);
BENCHMARK(InlineTwoStringCommand);
BENCHMARK(FacadeTwoStringCommand);
BENCHMARK(LayerTwoStringCommand);
BENCHMARK(InlineStringQuery);
BENCHMARK(FacadeStringQuery);

}  // namespace

int main(int argc, char** argv) {
  bctest::startJvm();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bctest::stopJvm();
  return 0;
}
