// Android's log, as this library uses it: __android_log_print with a priority and a tag.
// Our stand-in writes "P/tag: message" lines to standard error, where P is the priority's letter,
// and hands each line to a sink that tests can install (android/log_sink.h).
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
} android_LogPriority;

// Safe in signal context: formats into a stack buffer (a longer message is cut, as on the
// device) and writes it with one write(2). Returns the number of bytes written, or -1.
int __android_log_print(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int __android_log_vprint(int priority, const char* tag, const char* format, va_list args);

#ifdef __cplusplus
}
#endif
