#include "jnikit/refs.h"

namespace bc::jni {

void HeldException::raiseAgain() {
  if (m_env->ExceptionCheck()) m_env->ExceptionClear();  // the first exception wins
  m_env->Throw(m_thrown);
  m_env->DeleteLocalRef(m_thrown);
}

void HeldException::hold(JNIEnv* env) {
  m_env = env;
  m_thrown = env->ExceptionOccurred();
  env->ExceptionClear();
}

}  // namespace bc::jni
