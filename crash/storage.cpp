#include "crash/storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace crash {
namespace {

char* g_base = nullptr;
size_t g_capacity = 0;
size_t g_used = 0;

constexpr size_t kAlignment = 8;

}  // namespace

bool reserveStorage(size_t bytes) {
  if (g_base != nullptr) return true;
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  g_base = static_cast<char*>(base);
  g_capacity = bytes;
  return true;
}

// Runs in signal context.
void* allocateStorage(size_t bytes) {
  if (g_base == nullptr) return nullptr;
  size_t start = (g_used + kAlignment - 1) & ~(kAlignment - 1);
  if (start > g_capacity || bytes > g_capacity - start) return nullptr;
  g_used = start + bytes;
  // Memory given back earlier holds old contents.
  memset(g_base + start, 0, bytes);
  return g_base + start;
}

// Runs in signal context.
char* copyToStorage(const char* text, size_t length) {
  if (length == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(allocateStorage(length + 1));
  if (copy != nullptr) memcpy(copy, text, length);
  return copy;
}

// Runs in signal context.
void releaseStorageFrom(const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  if (g_base == nullptr || p < g_base || p >= g_base + g_used) return;
  g_used = static_cast<size_t>(p - g_base);
}

// Runs in signal context.
StorageScope::StorageScope() : m_mark(g_used) {}
StorageScope::~StorageScope() {
  if (m_mark < g_used) g_used = m_mark;
}

}  // namespace crash
