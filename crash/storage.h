// The crash reporter's working memory: one region reserved at set-up, handed out like a stack.
// The maps list, the symbol tables and the frame symbols of a report live in it, so that the
// signal handler never calls the allocator (which the crashing code may hold locked).
#pragma once

#include <stddef.h>

namespace crash {

// Reserves `bytes` of address space (pages are committed as they are touched). Only the first
// successful call reserves; later calls return true. Not for signal context.
bool reserveStorage(size_t bytes) noexcept;

// Runs in signal context. Returns `bytes` of zeroed memory aligned for any scalar, or null when
// nothing was reserved or the region is exhausted. Not thread-safe: the crash reporter uses it
// from one thread at a time.
void* allocateStorage(size_t bytes);

// Runs in signal context. A NUL-terminated copy of the first `length` bytes of `text`, or null.
char* copyToStorage(const char* text, size_t length);

// Runs in signal context. Everything allocated after `pointer` (which `allocateStorage`
// returned) is given back, `pointer` included. Null or a foreign pointer does nothing.
void releaseStorageFrom(const void* pointer);

// Runs in signal context. Calls function(argument) on a stack of at least `bytes` taken from the
// region, with an inaccessible page below it, so that running past its end faults instead of
// overwriting older allocations. The stack, and whatever the function allocates, is given back
// before this returns. False, without calling, when the region cannot supply it. The stack is not
// cleared: only the pages the function touches are committed.
bool runOnStorageStack(size_t bytes, void (*function)(void*), void* argument);

// Gives back, when it ends, everything allocated while it lived.
class StorageScope {
 public:
  StorageScope();
  ~StorageScope();
  StorageScope(const StorageScope&) = delete;
  StorageScope& operator=(const StorageScope&) = delete;

 private:
  size_t m_mark;
};

}  // namespace crash
