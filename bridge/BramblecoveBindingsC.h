// The native face of the host services. Every operation that reaches the Java host forwards to
// its BCBindingsJNI member; this class adds only the current user's id where an operation needs
// it, yes/no results as bool, generators served natively and the navigation bar that needs
// nothing. It keeps no state.
#pragma once

#include <string>

#include "bridge/host_operations.h"
#include "jnikit/host_types.h"

class MTRand;

class BC_EXPORT BramblecoveBindingsC {
 public:
  BramblecoveBindingsC() = default;

#define BC_DECLARE_OPERATION(F, operation, member, definition, ...) \
  static BC_OPERATION_RESULT(F) operation(BC_PARAMS(BC_OPERATION_PARAM, __VA_ARGS__));
  BC_HOST_OPERATIONS(BC_DECLARE_OPERATION)
#undef BC_DECLARE_OPERATION

  // The current user's forms: two host calls each, the id fetched afresh by getUserId() and
  // passed on as it comes, -1 included.
  static std::string getUserData();
  static std::string getUserDataObject(std::string key);
  static bool isGameWon();
  static void sendGameOverMove(std::string text);
  static void sendGameOverMove(std::string first, std::string second);

  // A new generator seeded with `seed`, owned by the caller; null when none can be had.
  static MTRand* getTwisterWithSeed(unsigned int seed);
  // Does nothing: the host has no navigation bar to show.
  static void setNavigationBarIsVisible(bool visible);

  // The host's text for `key`, with the substitution texts that follow it: const char* values
  // ended by a null pointer, at most ten of which reach the host.
  static std::string getLocalizedString(std::string key, ...);
};
