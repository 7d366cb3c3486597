// One host call of each family through the facade, against the floor: the per-call sequence that
// every host call must make, written inline as tightly as it goes (the VM read once, GetEnv,
// AttachCurrentThread, the check for an exception already pending, FindClass,
// GetStaticMethodID, the Java strings, the call, ExceptionOccurred, the deletes, the result
// copied). Nothing may be cached, so the lookups belong to the floor; a call with the class and
// method id held (Cached) shows what that rule costs. The Java host answers at once
// (host-fast.jar), so the difference between Facade and Floor is our layer.
//
// Each benchmark runs on the program's own native thread and inside a Java native frame
// (standin.Driver), as scripts and the self-test call. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving, so that the variants share the machine's moods.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bridge/BCBindingsJNI.h"
#include "bridge/BramblecoveBindingsC.h"
#include "tests/support/jvm.h"

namespace {

constexpr const char* kHostClass = "com/tovik/bcframework/jni/BCBindings";

// The texts of the text families: a move as the game sends it, and a short one.
const char kMove[] = "{\"column\": \"1\", \"row\": \"0\"}";
const char kData[] = "turn 12";
const char kKey[] = "game_over_title";
const char kText1[] = "Alice";
const char kText2[] = "3";
const char kText3[] = "Bob";

// ---- The floor ----

// The lookup part of the sequence. Inline, so that the floor pays for no call of its own.
inline JNIEnv* lookUp(JavaVM* vm, jclass* cls, jmethodID* method, const char* name,
                      const char* signature) {
  JNIEnv* env = nullptr;
  vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  if (env->ExceptionCheck()) abort();  // never here; the check is part of every call
  *cls = env->FindClass(kHostClass);
  *method = env->GetStaticMethodID(*cls, name, signature);
  return env;
}

// The check after the call: nothing is thrown here, so it is the one ExceptionOccurred.
inline void checkThrown(JNIEnv* env) {
  if (jthrowable thrown = env->ExceptionOccurred()) {
    env->DeleteLocalRef(thrown);
    abort();
  }
}

template <class Result, class Call>
inline Result floorQuery(const char* name, const char* signature, Call call) {
  jclass cls;
  jmethodID method;
  JNIEnv* env = lookUp(bctest::vm(), &cls, &method, name, signature);
  Result result = call(env, cls, method);
  checkThrown(env);
  env->DeleteLocalRef(cls);
  return result;
}

long long floorLong() {
  return floorQuery<long long>("getUserId", "()J", [](JNIEnv* env, jclass c, jmethodID m) {
    return env->CallStaticLongMethod(c, m);
  });
}
int floorInt() {
  return floorQuery<int>("getChatCount", "()I", [](JNIEnv* env, jclass c, jmethodID m) {
    return env->CallStaticIntMethod(c, m);
  });
}
bool floorBoolean() {
  return floorQuery<bool>("isGameOver", "()Z", [](JNIEnv* env, jclass c, jmethodID m) {
    return env->CallStaticBooleanMethod(c, m) != JNI_FALSE;
  });
}
float floorFloat() {
  return floorQuery<float>("getRandomFloat", "()F", [](JNIEnv* env, jclass c, jmethodID m) {
    return env->CallStaticFloatMethod(c, m);
  });
}

// A string result as the VM gives it, copied and released. Correct for ASCII answers, which
// the fast host gives; our layer also keeps characters outside the BMP exact.
inline std::string copyResult(JNIEnv* env, jstring result) {
  std::string text;
  if (result) {
    const char* chars = env->GetStringUTFChars(result, nullptr);
    text = chars;
    env->ReleaseStringUTFChars(result, chars);
    env->DeleteLocalRef(result);
  }
  return text;
}

std::string floorString() {
  jclass cls;
  jmethodID method;
  JNIEnv* env = lookUp(bctest::vm(), &cls, &method, "getUserDisplayName", "()Ljava/lang/String;");
  auto result = static_cast<jstring>(env->CallStaticObjectMethod(cls, method));
  checkThrown(env);
  env->DeleteLocalRef(cls);
  return copyResult(env, result);
}

void floorOneText(const std::string& text) {
  jclass cls;
  jmethodID method;
  JNIEnv* env = lookUp(bctest::vm(), &cls, &method, "rematchGame", "(Ljava/lang/String;)V");
  jstring a = env->NewStringUTF(text.c_str());
  env->CallStaticVoidMethod(cls, method, a);
  checkThrown(env);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(a);
}

void floorTwoTexts(const std::string& first, const std::string& second) {
  jclass cls;
  jmethodID method;
  JNIEnv* env =
      lookUp(bctest::vm(), &cls, &method, "sendMove", "(Ljava/lang/String;Ljava/lang/String;)V");
  jstring a = env->NewStringUTF(first.c_str());
  jstring b = env->NewStringUTF(second.c_str());
  env->CallStaticVoidMethod(cls, method, a, b);
  checkThrown(env);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(a);
  env->DeleteLocalRef(b);
}

std::string floorLocalized(const std::string& key, const char* const* texts, int count) {
  jclass cls;
  jmethodID method;
  JNIEnv* env = lookUp(bctest::vm(), &cls, &method, "getLocalizedString",
                       "(Ljava/lang/String;[Ljava/lang/String;)Ljava/lang/String;");
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  for (int i = 0; i < count; ++i) {
    jstring text = env->NewStringUTF(texts[i]);
    env->SetObjectArrayElement(array, i, text);
    env->DeleteLocalRef(text);
  }
  jstring javaKey = env->NewStringUTF(key.c_str());
  auto result = static_cast<jstring>(env->CallStaticObjectMethod(cls, method, javaKey, array));
  checkThrown(env);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(javaKey);
  env->DeleteLocalRef(array);
  env->DeleteLocalRef(stringClass);
  return copyResult(env, result);
}

// ---- The same calls with the class and the method id held: what the no-caching rule costs ----

struct Cached {
  jclass cls;
  jmethodID method;
};

Cached cache(const char* name, const char* signature) {
  JNIEnv* env = bctest::env();
  jclass local = env->FindClass(kHostClass);
  Cached cached{static_cast<jclass>(env->NewGlobalRef(local)),
                env->GetStaticMethodID(local, name, signature)};
  env->DeleteLocalRef(local);
  return cached;
}

inline JNIEnv* cachedEnv() {
  JNIEnv* env = nullptr;
  bctest::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  return env;
}

long long cachedLong() {
  static const Cached c = cache("getUserId", "()J");
  JNIEnv* env = cachedEnv();
  long long value = env->CallStaticLongMethod(c.cls, c.method);
  checkThrown(env);
  return value;
}

void cachedTwoTexts(const std::string& first, const std::string& second) {
  static const Cached c = cache("sendMove", "(Ljava/lang/String;Ljava/lang/String;)V");
  JNIEnv* env = cachedEnv();
  jstring a = env->NewStringUTF(first.c_str());
  jstring b = env->NewStringUTF(second.c_str());
  env->CallStaticVoidMethod(c.cls, c.method, a, b);
  checkThrown(env);
  env->DeleteLocalRef(a);
  env->DeleteLocalRef(b);
}

// ---- Where a benchmark runs ----

enum class Frame { NativeThread, JavaFrame };

template <class Body>
void measure(benchmark::State& state, Frame frame, Body body) {
  auto loop = [&] {
    for (auto _ : state) body();
  };
  if (frame == Frame::JavaFrame) {
    if (!bctest::runInJava(loop).empty()) state.SkipWithError("the Java frame threw");
  } else {
    loop();
  }
}

// Each family's variants. Text families build their texts in every iteration on both sides, as
// a script native converts its arguments: the facade takes them moved, as the natives pass them.
#define BC_HOST_CALL_BENCHMARK(family, variant, body)                                       \
  void family##_##variant##_NativeThread(benchmark::State& state) {                         \
    measure(state, Frame::NativeThread, [] { body; });                                      \
  }                                                                                         \
  void family##_##variant##_JavaFrame(benchmark::State& state) {                            \
    measure(state, Frame::JavaFrame, [] { body; });                                         \
  }                                                                                         \
  BENCHMARK(family##_##variant##_NativeThread)->Name(#family "/" #variant "/NativeThread"); \
  BENCHMARK(family##_##variant##_JavaFrame)->Name(#family "/" #variant "/JavaFrame");

BC_HOST_CALL_BENCHMARK(Long, Floor, benchmark::DoNotOptimize(floorLong()))
BC_HOST_CALL_BENCHMARK(Long, Facade, benchmark::DoNotOptimize(BramblecoveBindingsC::getUserId()))
BC_HOST_CALL_BENCHMARK(Long, Cached, benchmark::DoNotOptimize(cachedLong()))

BC_HOST_CALL_BENCHMARK(Int, Floor, benchmark::DoNotOptimize(floorInt()))
BC_HOST_CALL_BENCHMARK(Int, Facade, benchmark::DoNotOptimize(BramblecoveBindingsC::getChatCount()))

BC_HOST_CALL_BENCHMARK(Boolean, Floor, benchmark::DoNotOptimize(floorBoolean()))
BC_HOST_CALL_BENCHMARK(Boolean, Facade,
                       benchmark::DoNotOptimize(BramblecoveBindingsC::isGameOver()))

BC_HOST_CALL_BENCHMARK(Float, Floor, benchmark::DoNotOptimize(floorFloat()))
BC_HOST_CALL_BENCHMARK(Float, Facade,
                       benchmark::DoNotOptimize(BramblecoveBindingsC::getRandomFloat()))

BC_HOST_CALL_BENCHMARK(String, Floor, benchmark::DoNotOptimize(floorString()))
BC_HOST_CALL_BENCHMARK(String, Facade,
                       benchmark::DoNotOptimize(BramblecoveBindingsC::getUserDisplayName()))

BC_HOST_CALL_BENCHMARK(OneText, Floor, floorOneText(std::string(kMove)))
BC_HOST_CALL_BENCHMARK(OneText, Facade, BramblecoveBindingsC::rematchGame(std::string(kMove)))

BC_HOST_CALL_BENCHMARK(TwoTexts, Floor, floorTwoTexts(std::string(kMove), std::string(kData)))
BC_HOST_CALL_BENCHMARK(TwoTexts, Facade,
                       BramblecoveBindingsC::sendMove(std::string(kMove), std::string(kData)))
BC_HOST_CALL_BENCHMARK(TwoTexts, Cached, cachedTwoTexts(std::string(kMove), std::string(kData)))

// A C++ caller that keeps its texts pays for the copies that the facade's by-value parameters
// make; against the floor with the same kept texts.
const std::string kKeptMove = kMove, kKeptData = kData;
BC_HOST_CALL_BENCHMARK(TwoTextsKept, Floor, floorTwoTexts(kKeptMove, kKeptData))
BC_HOST_CALL_BENCHMARK(TwoTextsKept, Facade, BramblecoveBindingsC::sendMove(kKeptMove, kKeptData))

const char* const kTexts[] = {kText1, kText2, kText3};
BC_HOST_CALL_BENCHMARK(Localized3, Floor,
                       benchmark::DoNotOptimize(floorLocalized(std::string(kKey), kTexts, 3)))
BC_HOST_CALL_BENCHMARK(Localized3, Facade,
                       benchmark::DoNotOptimize(BramblecoveBindingsC::getLocalizedString(
                           std::string(kKey), kText1, kText2, kText3, nullptr)))

#undef BC_HOST_CALL_BENCHMARK

}  // namespace

int main(int argc, char** argv) {
  bctest::startJvm();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bctest::stopJvm();
  return 0;
}
