// The engine's log function. Lines go to the Android log under the tag "engine" at debug
// priority, and to the installed sink, which lets tests read the exact lines.
#pragma once

namespace engine {

// One line, printf-style; lines longer than kMaxLogLine bytes are cut.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

constexpr int kMaxLogLine = 16 * 1024;

// Receives each line as formatted, on the logging thread.
using LogSink = void (*)(const char* line, void* user);
// Installs the sink (null removes it) and returns the one it replaces.
LogSink setLogSink(LogSink sink, void* user);

}  // namespace engine
