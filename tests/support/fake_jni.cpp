#include "tests/support/fake_jni.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

namespace bctest {

struct FakeJni::Impl {
  // Describes one reference, not one Java object: NewGlobalRef copies the entry, and identity is
  // what ties the copies together.
  struct Object {
    std::string kind;  // "class", "string", "array", "throwable", "object"
    std::u16string text;
    std::vector<std::string> elements;  // array elements, rendered
    jobject identity = nullptr;         // the Java object the reference is to (null: itself)
  };
  struct Method {
    std::string name, signature;
  };

  FakeJni* fake;
  std::map<jobject, Object> objects;
  std::set<jobject> locals;
  std::set<jobject> globals;
  // The address of a Method serves as its jmethodID, so entries must stay in place as long as the
  // fake lives.
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Method>> methods;  // interned
  std::string pending;
  // Advanced before use, so the first reference is 0x1010. Numbers are not reused, so a deleted
  // reference stays unknown instead of naming a newer object.
  std::uintptr_t nextRef = 0x1000;

  static Impl* self;

  static std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }

  // Enters the object in the table and in the given set, locals or globals. Both must be updated
  // together, because rendering looks in the table while the release functions look in the sets.
  jobject newRef(Object object, std::set<jobject>& kind) {
    auto ref = reinterpret_cast<jobject>(nextRef += 16);
    // A fresh object is its own identity; a copy made for a global reference arrives with the
    // original's and keeps it.
    if (!object.identity) object.identity = ref;
    objects[ref] = std::move(object);
    kind.insert(ref);
    return ref;
  }
  jobject newLocal(Object object) { return newRef(std::move(object), locals); }

  // Functions that JNI permits during a pending exception pass true. Other calls made then also go
  // to callsWhilePending, even when keepTrace is off.
  void note(const std::string& call, bool allowedWhilePending = false) {
    if (fake->keepTrace) fake->trace.push_back(call);
    if (!pending.empty() && !allowedWhilePending) fake->callsWhilePending.push_back(call);
  }

  // Gives the text of a reference for the trace. An array holding the string a and a null becomes
  // ["a",null]; classes and plain objects have no text and come out as a pair of quotes.
  std::string render(jobject ref) {
    if (!ref) return "null";
    auto found = objects.find(ref);
    if (found == objects.end()) return "<bad ref>";
    if (found->second.kind == "array") {
      std::string out = "[";
      for (size_t i = 0; i < found->second.elements.size(); ++i)
        out += (i ? "," : "") + found->second.elements[i];
      return out + "]";
    }
    return "\"" + narrow(found->second.text) + "\"";
  }

  // A reference as the trace names it: a string or an array as render() gives it, a class by
  // its name, a throwable by its exception.
  std::string describe(jobject ref) {
    auto found = objects.find(ref);
    if (!ref || found == objects.end()) return render(ref);
    const Object& object = found->second;
    if (object.kind == "class") return "class " + narrow(object.text);
    if (object.kind == "throwable") return "throwable " + object.elements.at(0);
    if (object.kind == "object") return "object";
    return render(ref);
  }

  // A va_list carries no types, so the signature between the parentheses decides how each argument
  // is read; one wrong type would misread those after it. For "(Ljava/lang/String;I)V" with "a"
  // and 3, a method m gives m("a",3).
  std::string renderArgs(jmethodID id, va_list args) {
    const std::string& signature = reinterpret_cast<Method*>(id)->signature;
    std::string out;
    for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
      if (!out.empty()) out += ",";
      switch (signature[i]) {
        case 'I':
          out += std::to_string(va_arg(args, jint));
          break;
        case 'J':
          out += std::to_string(va_arg(args, jlong));
          break;
        case 'Z':
          // A jboolean is promoted to int when passed through varargs, and a jfloat to double
          // below. A nonzero boolean shows as true.
          out += va_arg(args, int) ? "true" : "false";
          break;
        case 'F':
          out += std::to_string(va_arg(args, double));
          break;
        case '[':
          ++i;
          [[fallthrough]];
        case 'L':
          // Jumps to the semicolon that ends the class name, so the letters of the name are not
          // taken for further types.
          i = signature.find(';', i);
          out += render(va_arg(args, jobject));
          break;
      }
    }
    return reinterpret_cast<Method*>(id)->name + "(" + out + ")";
  }

  // Both string constructors ask this before making anything: on true, the error is already
  // pending and they return null, as a VM does.
  bool outOfMemory() {
    if (fake->stringsFail) pending = "java.lang.OutOfMemoryError";
    return fake->stringsFail;
  }

  // The call of a Java method: recorded, and thrown when the fake is told to.
  void javaCall(const char* kind, jmethodID id, va_list args) {
    note(std::string(kind) + " " + renderArgs(id, args));
    // The callback runs before the decision to throw, so it can still change the outcome of this
    // very call. JNI calls it makes appear in the trace after the call that triggered it.
    if (fake->onJavaCall) fake->onJavaCall(reinterpret_cast<Method*>(id)->name);
    if (fake->methodThrows || fake->throwingMethods.count(reinterpret_cast<Method*>(id)->name))
      pending = "java.lang.RuntimeException";
  }

  // ---- The invocation interface ----
  static jint JNICALL GetEnv(JavaVM*, void** env, jint) {
    *env = &self->fake->m_env;
    self->note("GetEnv", true);
    return JNI_OK;
  }
  static jint JNICALL AttachCurrentThread(JavaVM*, void** env, void*) {
    *env = &self->fake->m_env;
    self->note("AttachCurrentThread", true);
    return JNI_OK;
  }
  static jint JNICALL DetachCurrentThread(JavaVM*) { return JNI_OK; }

  // ---- The environment ----
  static jclass JNICALL FindClass(JNIEnv*, const char* name) {
    self->note(std::string("FindClass ") + name);
    if (self->fake->classMissing && std::string(name).rfind("com/", 0) == 0) {
      self->pending = "java.lang.NoClassDefFoundError";
      return nullptr;
    }
    std::u16string wide(name, name + std::strlen(name));
    return static_cast<jclass>(self->newLocal({"class", std::move(wide), {}}));
  }
  static jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass, const char* name, const char* sig) {
    self->note(std::string("GetStaticMethodID ") + name + " " + sig);
    if (self->fake->missingMethods.count(name)) {
      self->pending = "java.lang.NoSuchMethodError";
      return nullptr;
    }
    std::unique_ptr<Method>& method = self->methods[{name, sig}];
    if (!method) method = std::make_unique<Method>(Method{name, sig});
    return reinterpret_cast<jmethodID>(method.get());
  }
  static jlong JNICALL CallStaticLongMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticLongMethod", id, args);
    return self->pending.empty() ? self->fake->longResult : 0;
  }
  static jint JNICALL CallStaticIntMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticIntMethod", id, args);
    return self->pending.empty() ? self->fake->intResult : 0;
  }
  static jboolean JNICALL CallStaticBooleanMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticBooleanMethod", id, args);
    return self->pending.empty() ? self->fake->booleanResult : 0;
  }
  static jfloat JNICALL CallStaticFloatMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticFloatMethod", id, args);
    return self->pending.empty() ? self->fake->floatResult : 0;
  }
  static jobject JNICALL CallStaticObjectMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticObjectMethod", id, args);
    if (!self->pending.empty() || self->fake->nullString ||
        self->fake->nullMethods.count(reinterpret_cast<Method*>(id)->name))
      return nullptr;
    return self->newLocal({"string", self->fake->stringResult, {}});
  }
  static void JNICALL CallStaticVoidMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    self->javaCall("CallStaticVoidMethod", id, args);
  }
  // Instance methods answer a new object (a class from "loadClass"), or null when strings are
  // answered null.
  static jobject JNICALL CallObjectMethodV(JNIEnv*, jobject, jmethodID id, va_list args) {
    self->javaCall("CallObjectMethod", id, args);
    if (!self->pending.empty() || self->fake->nullString ||
        self->fake->nullMethods.count(reinterpret_cast<Method*>(id)->name))
      return nullptr;
    const bool loadsClass = reinterpret_cast<Method*>(id)->name == "loadClass";
    return self->newLocal({loadsClass ? "class" : "object", {}, {}});
  }
  static jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    return GetStaticMethodID(env, cls, name, sig);
  }
  static jclass JNICALL GetObjectClass(JNIEnv*, jobject) {
    self->note("GetObjectClass");
    return static_cast<jclass>(self->newLocal({"class", {}, {}}));
  }
  static jobject JNICALL NewGlobalRef(JNIEnv*, jobject ref) {
    self->note("NewGlobalRef");
    if (!ref) return nullptr;
    Object copy = self->objects.at(ref);
    return self->newRef(std::move(copy), self->globals);
  }
  static void JNICALL DeleteGlobalRef(JNIEnv*, jobject ref) {
    self->note("DeleteGlobalRef", true);
    if (ref && self->globals.erase(ref)) self->objects.erase(ref);
  }
  static jboolean JNICALL IsSameObject(JNIEnv*, jobject a, jobject b) {
    self->note("IsSameObject");
    auto identity = [](jobject ref) { return ref ? self->objects.at(ref).identity : nullptr; };
    return identity(a) == identity(b);
  }
  static jthrowable JNICALL ExceptionOccurred(JNIEnv*) {
    self->note("ExceptionOccurred", true);
    if (self->pending.empty()) return nullptr;
    return static_cast<jthrowable>(self->newLocal({"throwable", {}, {self->pending}}));
  }
  static jboolean JNICALL ExceptionCheck(JNIEnv*) {
    self->note("ExceptionCheck", true);
    return !self->pending.empty();
  }
  static void JNICALL ExceptionClear(JNIEnv*) {
    self->note("ExceptionClear", true);
    self->pending.clear();
  }
  static void JNICALL ExceptionDescribe(JNIEnv*) {
    self->note("ExceptionDescribe", true);
    self->pending.clear();  // as the VM does: describing clears
  }
  static jint JNICALL Throw(JNIEnv*, jthrowable thrown) {
    self->note("Throw");
    self->pending = self->objects.at(thrown).elements.at(0);
    return 0;
  }
  static jint JNICALL ThrowNew(JNIEnv*, jclass, const char* message) {
    self->note(std::string("ThrowNew ") + message);
    self->pending = std::string("java.lang.IllegalStateException: ") + message;
    return 0;
  }
  static void JNICALL DeleteLocalRef(JNIEnv*, jobject ref) {
    self->note("DeleteLocalRef " + self->describe(ref), true);
    if (ref && !self->locals.erase(ref)) {
      self->fake->trace.push_back("DeleteLocalRef of a bad ref");
      return;
    }
    self->objects.erase(ref);
  }
  static jstring JNICALL NewStringUTF(JNIEnv*, const char* text) {
    self->note(std::string("NewStringUTF ") + text);
    if (self->outOfMemory()) return nullptr;
    std::u16string wide;
    for (const char* p = text; *p; ++p)
      wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return static_cast<jstring>(self->newLocal({"string", wide, {}}));
  }
  static jstring JNICALL NewString(JNIEnv*, const jchar* units, jsize length) {
    self->note("NewString");
    if (self->outOfMemory()) return nullptr;
    return static_cast<jstring>(self->newLocal(
        {"string", std::u16string(reinterpret_cast<const char16_t*>(units), length), {}}));
  }
  static jsize JNICALL GetStringLength(JNIEnv*, jstring string) {
    self->note("GetStringLength");
    return static_cast<jsize>(self->objects.at(string).text.size());
  }
  static void JNICALL GetStringRegion(JNIEnv*, jstring string, jsize start, jsize length,
                                      jchar* out) {
    self->note("GetStringRegion");
    const std::u16string& text = self->objects.at(string).text;
    for (jsize i = 0; i < length; ++i) out[i] = text.at(static_cast<size_t>(start + i));
  }
  static jobjectArray JNICALL NewObjectArray(JNIEnv*, jsize length, jclass, jobject) {
    self->note("NewObjectArray " + std::to_string(length));
    return static_cast<jobjectArray>(self->newLocal(
        {"array", {}, std::vector<std::string>(static_cast<size_t>(length), "null")}));
  }
  static void JNICALL SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize i, jobject value) {
    self->note("SetObjectArrayElement");
    self->objects.at(array).elements.at(static_cast<size_t>(i)) = self->render(value);
  }
};

FakeJni::Impl* FakeJni::Impl::self = nullptr;

FakeJni::FakeJni() {
  // The braces cover the members up to pending; nextRef keeps its default start value.
  Impl::self = new Impl{this, {}, {}, {}, {}, {}};
  m_invoke.GetEnv = Impl::GetEnv;
  m_invoke.AttachCurrentThread = Impl::AttachCurrentThread;
  m_invoke.DetachCurrentThread = Impl::DetachCurrentThread;
  m_vm.functions = &m_invoke;

  m_functions.FindClass = Impl::FindClass;
  m_functions.GetStaticMethodID = Impl::GetStaticMethodID;
  // Only the V forms are needed for calls: the C++ wrappers of JNIEnv, such as
  // CallStaticLongMethod, pack their arguments into a va_list and go through these entries.
  m_functions.CallStaticLongMethodV = Impl::CallStaticLongMethodV;
  m_functions.CallStaticIntMethodV = Impl::CallStaticIntMethodV;
  m_functions.CallStaticBooleanMethodV = Impl::CallStaticBooleanMethodV;
  m_functions.CallStaticFloatMethodV = Impl::CallStaticFloatMethodV;
  m_functions.CallStaticObjectMethodV = Impl::CallStaticObjectMethodV;
  m_functions.CallStaticVoidMethodV = Impl::CallStaticVoidMethodV;
  m_functions.CallObjectMethodV = Impl::CallObjectMethodV;
  m_functions.GetMethodID = Impl::GetMethodID;
  m_functions.GetObjectClass = Impl::GetObjectClass;
  m_functions.NewGlobalRef = Impl::NewGlobalRef;
  m_functions.DeleteGlobalRef = Impl::DeleteGlobalRef;
  m_functions.IsSameObject = Impl::IsSameObject;
  m_functions.ExceptionOccurred = Impl::ExceptionOccurred;
  m_functions.ExceptionCheck = Impl::ExceptionCheck;
  m_functions.ExceptionClear = Impl::ExceptionClear;
  m_functions.ExceptionDescribe = Impl::ExceptionDescribe;
  m_functions.Throw = Impl::Throw;
  m_functions.ThrowNew = Impl::ThrowNew;
  m_functions.DeleteLocalRef = Impl::DeleteLocalRef;
  m_functions.NewStringUTF = Impl::NewStringUTF;
  m_functions.NewString = Impl::NewString;
  m_functions.GetStringLength = Impl::GetStringLength;
  m_functions.GetStringRegion = Impl::GetStringRegion;
  m_functions.NewObjectArray = Impl::NewObjectArray;
  m_functions.SetObjectArrayElement = Impl::SetObjectArrayElement;
  m_env.functions = &m_functions;
}

FakeJni::~FakeJni() {
  delete Impl::self;
  Impl::self = nullptr;
}

void FakeJni::throwPending(const std::string& name) { Impl::self->pending = name; }

std::set<jobject> FakeJni::liveLocalRefs() const { return Impl::self->locals; }
std::set<jobject> FakeJni::liveGlobalRefs() const { return Impl::self->globals; }

jobject FakeJni::newObject() {
  // Made global so that the test's own objects do not show up in liveLocalRefs.
  return Impl::self->newRef({"object", {}, {}}, Impl::self->globals);
}

JNIEnv* FakeJni::env() { return &m_env; }

std::string FakeJni::pendingException() const { return Impl::self->pending; }

}  // namespace bctest
