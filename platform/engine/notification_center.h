// The engine's notification centre: named notifications that scenes observe.
#pragma once

namespace engine {

class NotificationCenter {
 public:
  static NotificationCenter* getInstance();

  // `object` is whatever the poster attaches; null for none.
  void postNotification(const char* name, const void* object = nullptr);

 private:
  NotificationCenter() = default;
};

}  // namespace engine
