#include "bridge/BramblecoveBindingsC.h"

#include <cstdarg>
#include <new>

#include "bridge/BCBindingsJNI.h"
#include "bridge/MTRand.h"

#define BC_DEFINE_OPERATION(F, operation, member, definition, ...)              \
  BC_OPERATION_RESULT(F)                                                        \
  BramblecoveBindingsC::operation(BC_PARAMS(BC_OPERATION_PARAM, __VA_ARGS__)) { \
    return BCBindingsJNI::member(BC_ARGS(__VA_ARGS__));                         \
  }
BC_HOST_OPERATIONS(BC_DEFINE_OPERATION)
#undef BC_DEFINE_OPERATION

std::string BramblecoveBindingsC::getUserData() {
  return BCBindingsJNI::jniGetUserData(getUserId());
}

std::string BramblecoveBindingsC::getUserDataObject(std::string key) {
  return BCBindingsJNI::jniGetUserDataObject(getUserId(), key);
}

bool BramblecoveBindingsC::isGameWon() { return BCBindingsJNI::jniIsGameWon(getUserId()); }

void BramblecoveBindingsC::sendGameOverMove(std::string text) {
  BCBindingsJNI::jniSendGameOverMove(getUserId(), text);
}

void BramblecoveBindingsC::sendGameOverMove(std::string first, std::string second) {
  BCBindingsJNI::jniSendGameOverMove(getUserId(), first, second);
}

MTRand* BramblecoveBindingsC::getTwisterWithSeed(unsigned int seed) {
  return new (std::nothrow) MTRand(seed);
}

void BramblecoveBindingsC::setNavigationBarIsVisible(bool) {}

// The key is a class type by value, as callers have always passed it; GCC's and Clang's
// va_start find the variable part from the prototype, whatever the last named parameter is.
std::string BramblecoveBindingsC::getLocalizedString(std::string key, ...) {
  va_list texts;
  va_start(texts, key);
  std::string text = BCBindingsJNI::jniGetLocalizedString(key, texts);
  va_end(texts);
  return text;
}
