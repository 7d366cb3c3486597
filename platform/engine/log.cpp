/*
 * Formats each line once into a stack buffer, then passes it to the optional sink before the
 * Android log.
 */
#include "platform/engine/log.h"

#include <android/log.h>

#include <cstdarg>
#include <cstdio>

namespace engine {
namespace {

LogSink g_sink = nullptr;
void* g_sinkUser = nullptr;

}  // namespace

LogSink setLogSink(LogSink sink, void* user) {
  LogSink previous = g_sink;
  g_sink = sink;
  // The previous user pointer is not returned; a caller restoring the old sink must supply it
  // again.
  g_sinkUser = user;
  return previous;
}

void log(const char* format, ...) {
  char line[kMaxLogLine + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (g_sink) g_sink(line, g_sinkUser);
  __android_log_print(ANDROID_LOG_DEBUG, "engine", "%s", line);
}

}  // namespace engine
