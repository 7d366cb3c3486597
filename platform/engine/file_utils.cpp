/*
 * Resolves relative file names against an ordered list of directories, asking the file system on
 * each call, so files that appear later are found without a reset.
 */
#include "platform/engine/file_utils.h"

#include <sys/stat.h>

#include <utility>

#include "platform/engine/event_log.h"

namespace engine {

FileUtils* FileUtils::getInstance() {
  static FileUtils* instance = new FileUtils;  // lives until the process ends
  return instance;
}

void FileUtils::setSearchPaths(std::vector<std::string> searchPaths) {
  // Each entry quoted, so that an empty one shows.
  std::string event = "file utils: search paths";
  for (const std::string& path : searchPaths) event += " \"" + path + "\"";
  recordEvent(event);
  // Moved only now, because the event text above still reads the argument.
  m_searchPaths = std::move(searchPaths);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
  if (filename.empty()) return {};
  if (filename[0] == '/') return filename;
  for (const std::string& directory : m_searchPaths) {
    std::string candidate = directory;
    // "res" and "a.png" give "res/a.png"; an empty directory adds no slash, which would make the
    // name absolute.
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    candidate += filename;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
  }
  return {};
}

}  // namespace engine
