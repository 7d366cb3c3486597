// The crash file: where it goes (set at set-up) and its writing (by the report).
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "crash/reporter.h"

namespace crash {
namespace {

constexpr const char kCrashFileName[] = "crash.report";
char g_crashFilePath[PATH_MAX];
bool g_haveCrashFile = false;

// Runs in signal context.
void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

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

// Runs in signal context.
void writeCrashFile(const char* text, size_t size) {
  const char* path = crashFilePath();
  if (path == nullptr) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  writeAll(fd, text, size);
  close(fd);
}

}  // namespace crash
