/*
 * Records each posted notification in the event log; no observer is called.
 */
#include "platform/engine/notification_center.h"

#include <string>

#include "platform/engine/event_log.h"

namespace engine {

NotificationCenter* NotificationCenter::getInstance() {
  static NotificationCenter* const centre = new NotificationCenter;
  return centre;
}

void NotificationCenter::postNotification(const char* name, const void* object) {
  // Appending a null char pointer to a string is undefined, hence the substitute text.
  recordEvent(std::string("notification: ") + (name ? name : "(null)") +
              (object ? " with object" : ""));
}

}  // namespace engine
