#include "crash/storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define BC_ANNOTATE_STACK_SWITCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define BC_ANNOTATE_STACK_SWITCH 1
#endif
#endif

// Runs in signal context. Calls function(argument) with the stack pointer at `top` (aligned to
// 16 bytes) and puts the caller's stack pointer back when it returns. To its callers it is a plain
// function: whatever the calling convention lets a callee change may change. The C library's
// context functions would do the same, but Android's has none. The caller's stack pointer stays
// in a callee-saved register, and the unwind tables say so, so that an unwinder can walk from the
// new stack back onto the old one. Global but hidden, so that link-time optimisation may place it
// and its caller in different partitions.
extern "C" void bcCrashCallOnStack(void* argument, void (*function)(void*), char* top);

#if defined(__arm__)
// r0 = argument, r1 = function, r2 = top. The same instructions assemble as A32 and as Thumb-2,
// in the instruction set the rest of this file is built for.
#if defined(__thumb__)
#define BC_ARM_MODE ".thumb\n.thumb_func\n"
#else
#define BC_ARM_MODE ".arm\n"
#endif
asm(".pushsection .text\n"
    ".syntax unified\n"
    ".balign 4\n"
    ".globl bcCrashCallOnStack\n"
    ".hidden bcCrashCallOnStack\n"
    ".type bcCrashCallOnStack, %function\n" BC_ARM_MODE
    "bcCrashCallOnStack:\n"
    ".fnstart\n"
    "push {r4, lr}\n"
    ".save {r4, lr}\n"
    "mov r4, sp\n"
    ".movsp r4\n"
    "mov sp, r2\n"
    "blx r1\n"
    "mov sp, r4\n"
    "pop {r4, pc}\n"
    ".fnend\n"
    ".size bcCrashCallOnStack, .-bcCrashCallOnStack\n"
    ".popsection\n");
#undef BC_ARM_MODE
#elif defined(__x86_64__)
// rdi = argument, rsi = function, rdx = top: the host build's tests take the same path.
asm(".pushsection .text\n"
    ".balign 16\n"
    ".globl bcCrashCallOnStack\n"
    ".hidden bcCrashCallOnStack\n"
    ".type bcCrashCallOnStack, @function\n"
    "bcCrashCallOnStack:\n"
    ".cfi_startproc\n"
    "pushq %rbp\n"
    ".cfi_def_cfa_offset 16\n"
    ".cfi_offset %rbp, -16\n"
    "movq %rsp, %rbp\n"
    ".cfi_def_cfa_register %rbp\n"
    "movq %rdx, %rsp\n"
    "callq *%rsi\n"
    "movq %rbp, %rsp\n"
    "popq %rbp\n"
    ".cfi_def_cfa %rsp, 8\n"
    "retq\n"
    ".cfi_endproc\n"
    ".size bcCrashCallOnStack, .-bcCrashCallOnStack\n"
    ".popsection\n");
#else
#error "the crash reporter's stack switch is written for 32-bit ARM and x86_64"
#endif

namespace crash {
namespace {

char* g_base = nullptr;
size_t g_capacity = 0;
size_t g_used = 0;

size_t g_pageSize = 4096;

constexpr size_t kAlignment = 8;

// Runs in signal context. The next `bytes` at a multiple of `alignment` (a power of two) from
// the region's start, not cleared; null when they do not fit.
char* claim(size_t bytes, size_t alignment) {
  if (g_base == nullptr) return nullptr;
  size_t start = (g_used + alignment - 1) & ~(alignment - 1);
  if (start > g_capacity || bytes > g_capacity - start) return nullptr;
  g_used = start + bytes;
  return g_base + start;
}

// What runs on the stack of runOnStorageStack. With AddressSanitizer the switch is announced to
// it, so that it keeps apart the shadow of the two stacks (and a longjmp on the new one).
struct StackCall {
  void (*function)(void*);
  void* argument;
  const void* callerBottom;
  size_t callerSize;
};

void runStackCall(void* opaque) {
  StackCall* call = static_cast<StackCall*>(opaque);
#if defined(BC_ANNOTATE_STACK_SWITCH)
  __sanitizer_finish_switch_fiber(nullptr, &call->callerBottom, &call->callerSize);
#endif
  call->function(call->argument);
#if defined(BC_ANNOTATE_STACK_SWITCH)
  __sanitizer_start_switch_fiber(nullptr, call->callerBottom, call->callerSize);
#endif
}

}  // namespace

bool reserveStorage(size_t bytes) noexcept {
  if (g_base != nullptr) return true;
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  g_base = static_cast<char*>(base);
  g_capacity = bytes;
  g_pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return true;
}

// Runs in signal context.
void* allocateStorage(size_t bytes) {
  char* memory = claim(bytes, kAlignment);
  // Memory given back earlier holds old contents.
  if (memory != nullptr) memset(memory, 0, bytes);
  return memory;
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
bool runOnStorageStack(size_t bytes, void (*function)(void*), void* argument) {
  const size_t page = g_pageSize;
  if (bytes > SIZE_MAX - 2 * page) return false;
  const size_t stackBytes = bytes == 0 ? page : (bytes + page - 1) & ~(page - 1);
  const size_t mark = g_used;
  char* guard = claim(page + stackBytes, page);
  if (guard == nullptr) return false;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    g_used = mark;
    return false;
  }
  StackCall call{function, argument, nullptr, 0};
#if defined(BC_ANNOTATE_STACK_SWITCH)
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, guard + page, stackBytes);
#endif
  bcCrashCallOnStack(&call, runStackCall, guard + page + stackBytes);
#if defined(BC_ANNOTATE_STACK_SWITCH)
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
  mprotect(guard, page, PROT_READ | PROT_WRITE);
  g_used = mark;
  return true;
}

// Runs in signal context.
StorageScope::StorageScope() : m_mark(g_used) {}
StorageScope::~StorageScope() {
  if (m_mark < g_used) g_used = m_mark;
}

}  // namespace crash
