// Where the crash file goes: set at set-up, read by the report.
#include <limits.h>

#include <cstring>

#include "crash/reporter.h"

namespace crash {
namespace {

constexpr const char kCrashFileName[] = "crash.report";
char g_crashFilePath[PATH_MAX];
bool g_haveCrashFile = false;

}  // namespace

void setCrashDirectory(const char* directory) noexcept {
  g_haveCrashFile = false;
  if (directory == nullptr) return;
  size_t length = strlen(directory);
  if (length + 1 + sizeof kCrashFileName > sizeof g_crashFilePath) return;
  memcpy(g_crashFilePath, directory, length);
  g_crashFilePath[length] = '/';
  memcpy(g_crashFilePath + length + 1, kCrashFileName, sizeof kCrashFileName);
  g_haveCrashFile = true;
}

// Runs in signal context.
const char* crashFilePath() { return g_haveCrashFile ? g_crashFilePath : nullptr; }

}  // namespace crash
