#include "platform/script/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/log.h"

namespace script {
namespace {

// A file descriptor that is closed on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads take whole chunks, straight into the text (a host call may run a script from deep in the
// render thread's stack): some files under /proc refuse reads of odd sizes.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

ReadResult readAll(int fd, size_t limit, std::string* text) {
  size_t used = 0;
  for (;;) {
    text->resize(used + kChunk);
    const ssize_t got = read(fd, &(*text)[used], kChunk);
    if (got == 0) {
      text->resize(used);
      return ReadResult::Whole;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      text->clear();
      return ReadResult::Failed;
    }
    used += static_cast<size_t>(got);
    if (used > limit) {
      text->clear();
      return ReadResult::TooLarge;
    }
  }
}

bool readScriptFile(const std::string& path, std::string* text) {
  const char* name = path.c_str();
  FileDescriptor file(open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    engine::log("script host: cannot open script file %s", name);
    return false;
  }
  struct stat info;
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    engine::log("script host: script file %s is not a regular file", name);
    return false;
  }
  // Files under /proc report no size (or not their own): the read checks the limit too.
  const bool tooLarge = static_cast<unsigned long long>(info.st_size) > kScriptFileLimit;
  if (!tooLarge) {
    text->reserve(static_cast<size_t>(info.st_size) + kChunk);
    switch (readAll(file.get(), kScriptFileLimit, text)) {
      case ReadResult::Whole:
        return true;
      case ReadResult::Failed:
        engine::log("script host: cannot read script file %s", name);
        return false;
      case ReadResult::TooLarge:
        break;
    }
  }
  engine::log("script host: script file %s is larger than %zu bytes, the most a script may be",
              name, kScriptFileLimit);
  return false;
}

}  // namespace script
