/*
 * Enters the library through the VM: each function here calls one static Java method, so arguments
 * and results cross JNI as they do in the app. A StaticCall looks up the class and method, makes
 * the call if both were found, and checks for a pending exception when it is destroyed. Where text
 * is passed, the JavaString is made after the StaticCall and so is destroyed before that check.
 * Null text travels as a null pointer to the units, which keeps it apart from an empty string.
 */
#include "tests/jni/java_engine.h"

#include <gtest/gtest.h>

#include "tests/support/jvm.h"

namespace bctest::engine_java {
namespace {

// One static method of an engine class, called on the calling thread (the main thread or a Java
// thread); the class reference lives as long as the call.
class StaticCall {
 public:
  StaticCall(const char* className, const char* method, const char* signature)
      : m_env(bctest::currentEnv()), m_class(m_env->FindClass(className)) {
    // A failed lookup is recorded but does not stop the constructor. With a wrong class name both
    // expectations fail, because m_method keeps its null initializer.
    EXPECT_NE(m_class, nullptr) << className;
    if (m_class) m_method = m_env->GetStaticMethodID(m_class, method, signature);
    EXPECT_NE(m_method, nullptr) << method;
  }
  ~StaticCall() {
    // A temporary StaticCall gets here at the end of the full expression, once the call's result
    // is known. A failed lookup leaves its own Java exception pending, so that is reported here
    // too.
    EXPECT_EQ(takePendingException(m_env), "") << "a Java exception from the call";
    if (m_class) m_env->DeleteLocalRef(m_class);
  }
  StaticCall(const StaticCall&) = delete;
  StaticCall& operator=(const StaticCall&) = delete;

  bool ready() const { return m_method != nullptr; }
  // The arguments pass through C varargs without conversion to the signature, so their types must
  // match it: a J needs a jlong, not an int.
  template <class... A>
  void callVoid(A... args) {
    if (ready()) m_env->CallStaticVoidMethod(m_class, m_method, args...);
  }
  template <class... A>
  jlong callLong(A... args) {
    return ready() ? m_env->CallStaticLongMethod(m_class, m_method, args...) : 0;
  }
  template <class... A>
  bool callBoolean(A... args) {
    return ready() && m_env->CallStaticBooleanMethod(m_class, m_method, args...);
  }
  JNIEnv* env() const { return m_env; }

 private:
  JNIEnv* m_env;
  jclass m_class;
  jmethodID m_method = nullptr;
};

// A Java string for the call, deleted after it.
class JavaString {
 public:
  JavaString(JNIEnv* env, const std::u16string* units) : m_env(env) {
    // The length is passed explicitly, so a U+0000 inside the text is kept. Null units leave
    // m_string null, which Java sees as a null reference.
    if (units)
      m_string = env->NewString(reinterpret_cast<const jchar*>(units->data()),
                                static_cast<jsize>(units->size()));
  }
  ~JavaString() {
    if (m_string) m_env->DeleteLocalRef(m_string);
  }
  JavaString(const JavaString&) = delete;
  JavaString& operator=(const JavaString&) = delete;
  jstring get() const { return m_string; }

 private:
  JNIEnv* m_env;
  jstring m_string = nullptr;
};

// ASCII test paths as UTF-16.
std::u16string ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

constexpr const char* kRenderer = "standin/engine/Renderer";
constexpr const char* kHost = "standin/engine/ScriptHost";

}  // namespace

void nativeInit(jint width, jint height) {
  StaticCall(kRenderer, "nativeInit", "(II)V").callVoid(width, height);
}
void nativeOnPause() { StaticCall(kRenderer, "nativeOnPause", "()V").callVoid(); }
void nativeOnResume() { StaticCall(kRenderer, "nativeOnResume", "()V").callVoid(); }

namespace {

void setExternalAssetPathUnits(const std::u16string* path) {
  StaticCall call("standin/engine/PluginUtility", "nativeSetExternalAssetPath", "(Ljava/lang/String;)V");
  JavaString text(call.env(), path);
  call.callVoid(text.get());
}

}  // namespace

void nativeSetExternalAssetPath(const char16_t* path) {
  // Constructing a std::u16string from null is undefined, so an empty literal takes its place; the
  // next line tests path again, so null still arrives as null.
  const std::u16string units = path ? path : u"";
  setExternalAssetPathUnits(path ? &units : nullptr);
}
void nativeSetExternalAssetPath(const std::u16string& path) { setExternalAssetPathUnits(&path); }

jlong nativeGetInstance() { return StaticCall(kHost, "nativeGetInstance", "()J").callLong(); }

namespace {

void evaluateUnits(jlong host, const std::u16string* script) {
  StaticCall call(kHost, "nativeEvaluateString", "(JLjava/lang/String;)V");
  JavaString text(call.env(), script);
  call.callVoid(host, text.get());
}

bool runUnits(jlong host, const std::u16string* path) {
  StaticCall call(kHost, "nativeRunScript", "(JLjava/lang/String;)Z");
  JavaString text(call.env(), path);
  return call.callBoolean(host, text.get());
}

}  // namespace

void nativeEvaluateString(jlong host, const char16_t* script) {
  const std::u16string units = script ? script : u"";
  evaluateUnits(host, script ? &units : nullptr);
}
void nativeEvaluateString(jlong host, const std::u16string& script) { evaluateUnits(host, &script); }

bool nativeRunScript(jlong host, const char* path) {
  // Each char is widened to one UTF-16 unit without decoding, so this overload is for ASCII paths.
  const std::u16string units = path ? ascii(path) : std::u16string();
  return runUnits(host, path ? &units : nullptr);
}
bool nativeRunScript(jlong host, const std::u16string& path) { return runUnits(host, &path); }

void nativeStart(jlong host) { StaticCall(kHost, "nativeStart", "(J)V").callVoid(host); }
void nativeCleanup(jlong host) { StaticCall(kHost, "nativeCleanup", "(J)V").callVoid(host); }
void nativeReset(jlong host) { StaticCall(kHost, "nativeReset", "(J)V").callVoid(host); }

}  // namespace bctest::engine_java
