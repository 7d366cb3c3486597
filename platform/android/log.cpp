/*
 * Formats a log message into a stack buffer, hands it to the installed sink, if there is one, and
 * then writes it with its prefix to standard error unless that is switched off. The sink and the
 * switch are atomics, so logging reads them without a lock.
 */
#include <android/log.h>
#include <android/log_sink.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace android_stub {
namespace {

std::atomic<LogSink> g_sink{nullptr};
std::atomic<void*> g_sinkUser{nullptr};
std::atomic<bool> g_toStderr{true};

char priorityLetter(int priority) {
  // Indexed by the priority's value: ANDROID_LOG_ERROR is 6 and gives 'E', while 0 and 1 both give
  // '?'.
  static const char kLetters[] = "??VDIWEFS";
  return priority >= 0 && priority <= ANDROID_LOG_SILENT ? kLetters[priority] : '?';
}

}  // namespace

LogSink setLogSink(LogSink sink, void* user) {
  g_sinkUser.store(user);
  return g_sink.exchange(sink);
}

void setLogToStderr(bool enabled) { g_toStderr.store(enabled); }

}  // namespace android_stub

using namespace android_stub;

extern "C" int __android_log_vprint(int priority, const char* tag, const char* format,
                                    va_list args) {
  // Runs in signal context (the crash reporter logs from its handler): stack buffers only.
  char message[kMaxLogMessage + 1];
  vsnprintf(message, sizeof message, format ? format : "", args);

  if (LogSink sink = g_sink.load()) sink(priority, tag ? tag : "", message, g_sinkUser.load());
  // The sink has had the message by now; the result here counts the message alone, without prefix
  // or newline.
  if (!g_toStderr.load()) return static_cast<int>(strlen(message));

  char line[kMaxLogMessage + 128];
  int length =
      snprintf(line, sizeof line, "%c/%s: %s\n", priorityLetter(priority), tag ? tag : "", message);
  if (length < 0) return -1;
  // snprintf returns the length that the whole line would have had. A full message of 4068 bytes
  // fits with a tag of up to 122; beyond that the line is cut to 4195 bytes and its last one
  // becomes the newline.
  if (static_cast<size_t>(length) >= sizeof line) {
    length = sizeof line - 1;
    line[length - 1] = '\n';
  }
  return static_cast<int>(write(STDERR_FILENO, line, static_cast<size_t>(length)));
}

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = __android_log_vprint(priority, tag, format, args);
  va_end(args);
  return result;
}
