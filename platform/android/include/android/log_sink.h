// Test hook of our log stand-in: every line also goes to the installed sink, on the logging
// thread. A sink used with the crash reporter runs in signal context and must be safe there.
#pragma once

namespace android_stub {

using LogSink = void (*)(int priority, const char* tag, const char* message, void* user);

// Installs the sink (null removes it) and returns the one it replaces.
LogSink setLogSink(LogSink sink, void* user);

// Whether lines also go to standard error (on by default).
void setLogToStderr(bool enabled);

// The largest message a line carries; longer ones are cut, as the device's log does.
constexpr int kMaxLogMessage = 4068;

}  // namespace android_stub
