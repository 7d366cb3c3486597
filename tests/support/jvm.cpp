#include "tests/support/jvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace bctest {
namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
std::vector<void (*)()> g_beforeDestroy;
std::mutex g_outputMutex;
std::string g_vmOutput;

// The VM calls this instead of vfprintf, possibly from several threads, hence the lock around the
// shared text. Output beyond 4095 characters of one call is cut, though the returned length is the
// full one.
jint JNICALL captureVmOutput(FILE* stream, const char* format, va_list args) {
  char buffer[4096];
  va_list copy;
  va_copy(copy, args);
  int length = vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_vmOutput.append(buffer);
  }
  fputs(buffer, stream);  // still shown, for the reader of a failed test
  return length;
}

std::string requiredEnv(const char* name) {
  const char* value = getenv(name);
  if (!value || !*value) {
    fprintf(stderr, "%s is not set\n", name);
    abort();
  }
  return value;
}

void fatalIfPending(JNIEnv* env, const char* what) {
  if (!env->ExceptionCheck()) return;
  // Prints the exception and its stack trace while they are still available; abort would lose
  // them.
  env->ExceptionDescribe();
  fprintf(stderr, "JVM harness: %s failed\n", what);
  abort();
}

jclass findClass(JNIEnv* env, const char* name) {
  jclass found = env->FindClass(name);
  fatalIfPending(env, name);
  return found;
}

// Driver tasks by number, for standin.Driver.run.
std::mutex g_tasksMutex;
// Holds pointers to the callers' functions, not copies, so an entry is valid only until
// runThroughDriver erases it.
std::map<jlong, const std::function<void()>*> g_tasks;
jlong g_nextTask = 1;

void JNICALL runTask(JNIEnv*, jclass, jlong task) {
  const std::function<void()>* function;
  {
    std::lock_guard<std::mutex> lock(g_tasksMutex);
    // The lock ends before the task runs, so a task may itself call runInJava; holding the mutex
    // would deadlock there.
    function = g_tasks.at(task);
  }
  (*function)();
}

jlong addTask(const std::function<void()>& task) {
  std::lock_guard<std::mutex> lock(g_tasksMutex);
  const jlong id = g_nextTask++;
  g_tasks[id] = &task;
  return id;
}

std::string runThroughDriver(const char* method, const std::function<void()>& task) {
  const jlong id = addTask(task);
  JNIEnv* e = env();
  jclass driver = findClass(e, "standin/Driver");
  jmethodID run = e->GetStaticMethodID(driver, method, "(J)Ljava/lang/String;");
  fatalIfPending(e, method);
  auto caught = static_cast<jstring>(e->CallStaticObjectMethod(driver, run, id));
  fatalIfPending(e, method);
  std::string text;
  if (caught) {
    const char* chars = e->GetStringUTFChars(caught, nullptr);
    text = chars;
    e->ReleaseStringUTFChars(caught, chars);
    e->DeleteLocalRef(caught);
  }
  e->DeleteLocalRef(driver);
  std::lock_guard<std::mutex> lock(g_tasksMutex);
  g_tasks.erase(id);
  return text;
}

}  // namespace

void startJvm() {
  {
    std::string classPath, library;
    std::vector<std::string> extra;
    bool checkJni = true;
    std::ifstream config(requiredEnv("BC_TEST_JVM_CONFIG"));
    for (std::string line; std::getline(config, line);) {
      size_t equals = line.find('=');
      // Splits at the first equals sign only, so "option=-Da=b" gives the key "option" and the
      // value "-Da=b".
      std::string key = line.substr(0, equals), value = line.substr(equals + 1);
      if (key == "classpath") classPath = "-Djava.class.path=" + value;
      if (key == "library") library = value;
      if (key == "option") extra.push_back(value);
      if (key == "checkjni" && value == "off") checkJni = false;  // benchmarks only
    }
    if (classPath.empty() || library.empty()) {
      fprintf(stderr, "JVM harness: no class path or library in BC_TEST_JVM_CONFIG\n");
      abort();
    }

    std::vector<JavaVMOption> options;
    // The options hold bare pointers into classPath and extra, so those strings must stay alive
    // and unchanged until the VM is created.
    options.push_back({const_cast<char*>(classPath.c_str()), nullptr});
    if (checkJni) options.push_back({const_cast<char*>("-Xcheck:jni"), nullptr});
    options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(captureVmOutput)});
    for (std::string& option : extra) options.push_back({option.data(), nullptr});

    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An unknown option makes creation fail instead of being silently dropped.
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args) != JNI_OK) {
      fprintf(stderr, "JVM harness: JNI_CreateJavaVM failed\n");
      abort();
    }

    // The library is loaded from a Java frame of the application class loader, as the app loads
    // it: only then does the VM find the exported natives of the classes on the class path. A
    // class path without our stand-ins loads it through System directly.
    jstring path = g_env->NewStringUTF(library.c_str());
    jclass driver = g_env->FindClass("standin/Driver");
    if (driver) {
      JNINativeMethod run{const_cast<char*>("run"), const_cast<char*>("(J)V"),
                          reinterpret_cast<void*>(runTask)};
      // runTask has internal linkage, so the VM could not find it by an exported name; it has to
      // be bound explicitly.
      g_env->RegisterNatives(driver, &run, 1);
      fatalIfPending(g_env, "registering standin.Driver.run");
      jmethodID load = g_env->GetStaticMethodID(driver, "load", "(Ljava/lang/String;)V");
      fatalIfPending(g_env, "standin.Driver.load");
      g_env->CallStaticVoidMethod(driver, load, path);
      fatalIfPending(g_env, "standin.Driver.load");
      g_env->DeleteLocalRef(driver);
    } else {
      // The failed lookup left an exception pending, and FindClass must not be called again until
      // it is cleared.
      g_env->ExceptionClear();
      jclass system = findClass(g_env, "java/lang/System");
      jmethodID load = g_env->GetStaticMethodID(system, "load", "(Ljava/lang/String;)V");
      g_env->CallStaticVoidMethod(system, load, path);
      fatalIfPending(g_env, "System.load");
      g_env->DeleteLocalRef(system);
    }
    g_env->DeleteLocalRef(path);
  }
}

void stopJvm() {
  // The hooks run in the order they were added, while the VM and g_env are still usable.
  for (void (*hook)() : g_beforeDestroy) hook();
  g_vm->DestroyJavaVM();
  g_vm = nullptr;
  g_env = nullptr;
}

namespace {

class JvmEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { startJvm(); }
  void TearDown() override { stopJvm(); }
};

// Runs during static initialization, so the environment is known before main starts the tests.
// gtest takes ownership of the object.
const bool g_registered = [] {
  ::testing::AddGlobalTestEnvironment(new JvmEnvironment);
  return true;
}();

jclass hostClass() { return findClass(currentEnv(), "standin/Host"); }

template <class... A>
void callHost(const char* method, const char* signature, A... args) {
  JNIEnv* e = currentEnv();
  jclass host = hostClass();
  jmethodID id = e->GetStaticMethodID(host, method, signature);
  fatalIfPending(e, method);
  e->CallStaticVoidMethod(host, id, args...);
  fatalIfPending(e, method);
  e->DeleteLocalRef(host);
}

template <class... A>
void setResult(const char* setter, const char* signature, const char* method, A... value) {
  JNIEnv* e = currentEnv();
  jstring name = e->NewStringUTF(method);
  callHost(setter, signature, name, value...);
  e->DeleteLocalRef(name);
}

std::string javaText(JNIEnv* e, jstring text) {
  // Null and an empty Java string both come back as "".
  if (!text) return {};
  const char* chars = e->GetStringUTFChars(text, nullptr);
  std::string copy = chars;
  e->ReleaseStringUTFChars(text, chars);
  return copy;
}

}  // namespace

JavaVM* vm() { return g_vm; }
void beforeVmDestroyed(void (*hook)()) { g_beforeDestroy.push_back(hook); }
JNIEnv* env() { return g_env; }

JNIEnv* currentEnv() {
  void* e = nullptr;
  if (g_vm->GetEnv(&e, JNI_VERSION_1_6) != JNI_OK) {
    fprintf(stderr, "JVM harness: a thread without a Java environment\n");
    abort();
  }
  return static_cast<JNIEnv*>(e);
}

std::string takeVmOutput() {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  return std::exchange(g_vmOutput, {});
}

void JvmTest::SetUp() {
  // Dropped before the reset, so earlier output is not blamed on this test, while warnings from
  // the reset are.
  takeVmOutput();
  host::reset();
}

void JvmTest::TearDown() {
  // The VM also prints here the first line of each exception it describes ("Exception in thread
  // ..."); only the JNI checker's lines fail a test.
  std::string output = takeVmOutput();
  // The search is case-sensitive, so both spellings need their own check.
  EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
  EXPECT_EQ(takePendingException(), "") << "the test left a Java exception pending";
}

std::string takePendingException() { return takePendingException(env()); }

std::string takePendingException(JNIEnv* e) {
  jthrowable pending = e->ExceptionOccurred();
  if (!pending) return {};
  e->ExceptionClear();
  jclass throwable = findClass(e, "java/lang/Throwable");
  jmethodID toString = e->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(e->CallObjectMethod(pending, toString));
  fatalIfPending(e, "Throwable.toString");
  std::string out = javaText(e, text);
  e->DeleteLocalRef(text);
  e->DeleteLocalRef(throwable);
  e->DeleteLocalRef(pending);
  return out;
}

namespace host {
void reset() { callHost("reset", "()V"); }
void setLong(const char* m, jlong v) { setResult("setLong", "(Ljava/lang/String;J)V", m, v); }
void setInt(const char* m, jint v) { setResult("setInt", "(Ljava/lang/String;I)V", m, v); }
void setBoolean(const char* m, bool v) {
  setResult("setBoolean", "(Ljava/lang/String;Z)V", m, static_cast<jboolean>(v));
}
void setFloat(const char* m, jfloat v) {
  setResult("setFloat", "(Ljava/lang/String;F)V", m, static_cast<jdouble>(v));
}
void setString(const char* m, const char* v) {
  jstring value = v ? currentEnv()->NewStringUTF(v) : nullptr;
  setResult("setString", "(Ljava/lang/String;Ljava/lang/String;)V", m, value);
  if (value) currentEnv()->DeleteLocalRef(value);
}
void setStringUtf16(const char* m, const std::u16string& units) {
  jstring value = currentEnv()->NewString(reinterpret_cast<const jchar*>(units.data()),
                                          static_cast<jsize>(units.size()));
  setResult("setString", "(Ljava/lang/String;Ljava/lang/String;)V", m, value);
  currentEnv()->DeleteLocalRef(value);
}
void setThrows(const char* m) { setResult("setThrows", "(Ljava/lang/String;)V", m); }
void setCallBack(const char* m, const char* action) {
  jstring value = currentEnv()->NewStringUTF(action);
  setResult("setCallBack", "(Ljava/lang/String;Ljava/lang/String;)V", m, value);
  currentEnv()->DeleteLocalRef(value);
}

std::vector<std::string> takeCalls() {
  JNIEnv* e = currentEnv();
  jclass host = hostClass();
  jmethodID take = e->GetStaticMethodID(host, "takeCalls", "()[Ljava/lang/String;");
  auto calls = static_cast<jobjectArray>(e->CallStaticObjectMethod(host, take));
  fatalIfPending(e, "takeCalls");
  std::vector<std::string> out;
  for (jsize i = 0, n = e->GetArrayLength(calls); i < n; ++i) {
    auto call = static_cast<jstring>(e->GetObjectArrayElement(calls, i));
    out.push_back(javaText(e, call));
    e->DeleteLocalRef(call);
  }
  e->DeleteLocalRef(calls);
  e->DeleteLocalRef(host);
  return out;
}

void captureErr() { callHost("captureErr", "()V"); }

std::string takeErr() {
  JNIEnv* e = currentEnv();
  jclass host = hostClass();
  jmethodID take = e->GetStaticMethodID(host, "takeErr", "()Ljava/lang/String;");
  auto text = static_cast<jstring>(e->CallStaticObjectMethod(host, take));
  fatalIfPending(e, "takeErr");
  std::string out = javaText(e, text);
  e->DeleteLocalRef(text);
  e->DeleteLocalRef(host);
  return out;
}
}  // namespace host

std::string runInJava(const std::function<void()>& task) {
  return runThroughDriver("runCatching", task);
}

// Inside such a task env() still gives the main thread's environment, which is not valid on the
// new thread; the task has to obtain its own through vm().
std::string runOnNewJavaThread(const std::function<void()>& task) {
  return runThroughDriver("runOnNewThread", task);
}

JavaThread::JavaThread(std::function<void()> task, jlong stackSize, const char* name)
    : m_task(std::move(task)), m_id(addTask(m_task)) {
  JNIEnv* e = currentEnv();
  jclass driver = findClass(e, "standin/Driver");
  jmethodID start =
      e->GetStaticMethodID(driver, "startThread", "(JJLjava/lang/String;)Ljava/lang/Thread;");
  fatalIfPending(e, "startThread");
  jstring threadName = e->NewStringUTF(name);
  jobject thread = e->CallStaticObjectMethod(driver, start, m_id, stackSize, threadName);
  fatalIfPending(e, "startThread");
  m_thread = e->NewGlobalRef(thread);
  e->DeleteLocalRef(thread);
  e->DeleteLocalRef(threadName);
  e->DeleteLocalRef(driver);
}

JavaThread::~JavaThread() {
  if (m_thread) join();
}

std::string JavaThread::join() {
  JNIEnv* e = currentEnv();
  jclass driver = findClass(e, "standin/Driver");
  jmethodID joinThread =
      e->GetStaticMethodID(driver, "joinThread", "(Ljava/lang/Thread;)Ljava/lang/String;");
  fatalIfPending(e, "joinThread");
  auto caught = static_cast<jstring>(e->CallStaticObjectMethod(driver, joinThread, m_thread));
  fatalIfPending(e, "joinThread");
  std::string text = javaText(e, caught);
  if (caught) e->DeleteLocalRef(caught);
  e->DeleteLocalRef(driver);
  e->DeleteGlobalRef(m_thread);
  m_thread = nullptr;
  std::lock_guard<std::mutex> lock(g_tasksMutex);
  g_tasks.erase(m_id);
  return text;
}

}  // namespace bctest
