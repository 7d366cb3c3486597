// Shared pieces of the crash reporter's unit tests: a fake memory for the unwinder and a
// storage scope for the code that allocates from the crash storage.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "crash/storage.h"
#include "crash/unwind.h"

namespace crashtest {

// Words at chosen addresses; every other address is unreadable. Installed while it lives.
class FakeMemory {
 public:
  FakeMemory() : m_source{&FakeMemory::read, this} { crash::setWordSource(&m_source); }
  ~FakeMemory() { crash::setWordSource(nullptr); }
  FakeMemory(const FakeMemory&) = delete;
  FakeMemory& operator=(const FakeMemory&) = delete;

  void set(uint32_t address, uint32_t value) { m_words[address] = value; }
  void setWords(uint32_t address, const std::vector<uint32_t>& values) {
    for (uint32_t value : values) set(address, value), address += 4;
  }
  // Bytes as the unwinder's byte stream reads them: each word from its high byte down.
  void setStream(uint32_t address, const std::vector<uint8_t>& bytes, uint8_t padding = 0xB0) {
    for (size_t i = 0; i < bytes.size() || i % 4 != 0; ++i) {
      uint32_t word = m_words[address + static_cast<uint32_t>(i & ~size_t{3})];
      uint8_t byte = i < bytes.size() ? bytes[i] : padding;
      word |= static_cast<uint32_t>(byte) << (24 - 8 * (i % 4));
      m_words[address + static_cast<uint32_t>(i & ~size_t{3})] = word;
    }
  }
  size_t reads() const { return m_reads; }

 private:
  static bool read(const void* user, uintptr_t address, uint32_t* out) {
    auto* self = static_cast<FakeMemory*>(const_cast<void*>(user));
    ++self->m_reads;
    auto found = self->m_words.find(static_cast<uint32_t>(address));
    if (found == self->m_words.end()) return false;
    *out = found->second;
    return true;
  }

  crash::WordSource m_source;
  std::map<uint32_t, uint32_t> m_words;
  size_t m_reads = 0;
};

// Reserves the crash storage once and gives back what each test allocated.
class StorageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(crash::reserveStorage(64u << 20)); }

 private:
  crash::StorageScope m_scope;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/bc_crash_" + std::to_string(getpid()) +
         "_" + name;
}

}  // namespace crashtest
