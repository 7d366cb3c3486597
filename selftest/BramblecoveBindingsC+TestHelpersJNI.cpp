#include <android/log.h>

#include "jnikit/call.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"

using namespace bc::jni;

namespace {

JavaVM* javaVM = nullptr;

constexpr const char* kTag = "JNI";

const LookupLines kLookupLines{
    kTag,
    "Failed to get the environment using GetEnv()",
    "Failed to get the environment using AttachCurrentThread()",
    "Failed to find class of '%s'.",
    "Failed to find static method id of '%s'.",
};

const HostClass kHelpers{&javaVM, "com/tovik/example/test/BramblecoveBindingsC_TestHelpers",
                         "Exception in BramblecoveBindingsC+TestHelpersJNI.", &kLookupLines};

// The per-call sequence of the bridge, with this layer's lines: the failure line when Java was
// not called (the lookup failed, or a Java string could not be made), the success line (with
// the 64-bit result) once the call is done.
template <class Family, class... Args>
typename Family::Native call(const char* method, const char* successLine, const char* failureLine,
                             const Args&... args) {
  bool called = false;
  if constexpr (std::is_void_v<typename Family::Native>) {
    callStatic<Family>(kHelpers, &called, method, args...);
    if (!called) {
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s", failureLine);
    } else if (successLine) {
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s", successLine);
    }
  } else {
    const typename Family::Native value = callStatic<Family>(kHelpers, &called, method, args...);
    if (!called) {
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s", failureLine);
      return Family::fallback();
    }
    __android_log_print(ANDROID_LOG_DEBUG, kTag, successLine, value);
    return value;
  }
}

}  // namespace

void BramblecoveBindingsC_TestHelpersJNI::setJavaVM(JavaVM* vm) { javaVM = vm; }

#define BC_DEFINE_HELPER_MEMBER(F, operation, member, successLine, failureLine, ...)  \
  BC_JNI_RESULT(F)                                                                    \
  BramblecoveBindingsC_TestHelpersJNI::member(BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__)) { \
    return call<family::F>(#operation, successLine,                                   \
                           failureLine __VA_OPT__(, ) BC_ARGS(__VA_ARGS__));          \
  }
BC_TEST_HELPER_OPERATIONS(BC_DEFINE_HELPER_MEMBER)
