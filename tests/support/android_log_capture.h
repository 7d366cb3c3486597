// Collects the Android log's lines (our stand-in's, android/log_sink.h) while it lives, as
// "P/tag: message" with P the priority's letter, and keeps them off standard error. One at a
// time; not for signal context (it allocates).
#pragma once

#include <android/log_sink.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bctest {

class AndroidLogCapture {
 public:
  AndroidLogCapture() {
    android_stub::setLogSink(&collect, this);
    android_stub::setLogToStderr(false);
  }
  ~AndroidLogCapture() {
    android_stub::setLogSink(nullptr, nullptr);
    android_stub::setLogToStderr(true);
  }
  AndroidLogCapture(const AndroidLogCapture&) = delete;
  AndroidLogCapture& operator=(const AndroidLogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
  }
  // The lines so far, which the capture then forgets.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_lines, {});
  }

 private:
  // Lines may come from any thread.
  static void collect(int priority, const char* tag, const char* message, void* self) {
    auto* capture = static_cast<AndroidLogCapture*>(self);
    char letter = priority >= 0 && priority <= 8 ? "??VDIWEFS"[priority] : '?';
    std::string line = std::string(1, letter) + "/" + tag + ": " + message;
    std::lock_guard<std::mutex> lock(capture->m_mutex);
    capture->m_lines.push_back(std::move(line));
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace bctest
