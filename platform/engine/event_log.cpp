#include "platform/engine/event_log.h"

#include <mutex>
#include <utility>

namespace engine {
namespace {

// The engine runs on the render thread, but tests read the log from their own thread.
std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& lines() {
  static std::vector<std::string> recorded;
  return recorded;
}

}  // namespace

void recordEvent(std::string_view line) noexcept {
  try {
    std::lock_guard<std::mutex> lock(logMutex());
    lines().emplace_back(line);
  } catch (...) {
    // Out of memory, or the lock could not be had: the line is lost, nothing else.
  }
}

std::vector<std::string> takeEvents() {
  std::lock_guard<std::mutex> lock(logMutex());
  return std::exchange(lines(), {});
}

}  // namespace engine
