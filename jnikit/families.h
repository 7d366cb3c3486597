// The result families of static Java calls: each one's JNI call, its native result, the code of
// its result in a signature and the default a call gives when its method cannot be reached.
#pragma once

#include <jni.h>

#include <string>

#include "jnikit/signature.h"

namespace bc::jni::family {

#define BC_JNI_FAMILY(Name, NativeType, ResultCode, Fallback, JniCall) \
  struct Name {                                                        \
    using Native = NativeType;                                         \
    using Code = ResultCode;                                           \
    static Native fallback() { return Fallback; }                      \
    template <class... A>                                              \
    static auto call(JNIEnv* env, jclass c, jmethodID m, A... a) {     \
      return env->JniCall(c, m, a...);                                 \
    }                                                                  \
  };
BC_JNI_FAMILY(Long, long long, Chars<'J'>, -1, CallStaticLongMethod)
BC_JNI_FAMILY(Seed, long long, Chars<'J'>, 0, CallStaticLongMethod)  // the game seed: 0, not -1
BC_JNI_FAMILY(Int, int, Chars<'I'>, -1, CallStaticIntMethod)
BC_JNI_FAMILY(Boolean, jboolean, Chars<'Z'>, JNI_FALSE, CallStaticBooleanMethod)
BC_JNI_FAMILY(Float, float, Chars<'F'>, -1.0f, CallStaticFloatMethod)
BC_JNI_FAMILY(String, std::string, StringCode, {}, CallStaticObjectMethod)
BC_JNI_FAMILY(Void, void, Chars<'V'>, void(), CallStaticVoidMethod)
#undef BC_JNI_FAMILY

}  // namespace bc::jni::family
