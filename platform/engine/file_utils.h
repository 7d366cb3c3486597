// The engine's file utility: the ordered search paths through which relative file names are
// found. A process-wide singleton, used from the engine's thread.
#pragma once

#include <string>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils* getInstance();

  const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
  void setSearchPaths(std::vector<std::string> searchPaths);

  // An absolute name as given; a relative one joined to the first search path under which a
  // regular file of that name exists. "" when no search path holds it.
  std::string fullPathForFilename(const std::string& filename) const;

 private:
  FileUtils() = default;
  std::vector<std::string> m_searchPaths;
};

}  // namespace engine
