// The maps reader. Everything in this file runs in signal context.
#include "crash/maps.h"

#include <cstring>

#include "crash/storage.h"
#include "crash/text.h"
#include "crash/unwind.h"

namespace crash {
namespace {

// Reads a process's memory map into a linked list of regions and attaches symbol tables to those
// that hold the start of an ELF module. load_ptrace_context drives this: load_map_info_list parses
// the lines through parseMapsLine, then each readable, executable region is probed for the ELF
// magic before its file is loaded. find_map_info searches the finished list, and
// free_ptrace_context must come last, since it gives up the storage behind all of it.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* skipSpace(const char* p) {
  while (isSpace(*p)) ++p;
  return p;
}

// One scanf number conversion: white space, an optional sign, digits of `base` (16 allows a
// 0x prefix). Null when no digit follows.
const char* scanNumber(const char* p, int base, uint64_t* value) {
  // The terminator is neither a space nor a digit, so a scan stops at the end of the line.
  p = skipSpace(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The prefix is skipped only when a hex digit follows. Otherwise "0xg" reads as 0 and stops at
  // the x.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) p += 2;
  uint64_t result = 0;
  const char* digits = p;
  // The test against base ends a decimal number at a letter, which hexValue would accept.
  for (int d; (d = hexValue(*p)) >= 0 && d < base; ++p)
    result = result * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  if (p == digits) return nullptr;
  *value = negative ? 0 - result : result;
  return p;
}

}  // namespace

// For "b6f00000-b6f21000 r-xp 00000000 b3:17 1234  /system/lib/libc.so", the range and "r-xp" come
// first, four numbers are skipped, and the name starts at the slash. The name points into the
// line, so it lasts only as long as that buffer.
bool parseMapsLine(const char* line, MapsLine* out) {
  uint64_t start;
  uint64_t end;
  const char* p = scanNumber(line, 16, &start);
  if (p == nullptr || *p++ != '-') return false;
  p = scanNumber(p, 16, &end);
  if (p == nullptr) return false;
  p = skipSpace(p);
  size_t permissions = 0;
  while (permissions < 4 && *p != '\0' && !isSpace(*p)) out->permissions[permissions++] = *p++;
  if (permissions == 0) return false;
  out->permissions[permissions] = '\0';
  out->start = static_cast<uintptr_t>(start);
  out->end = static_cast<uintptr_t>(end);

  // Offset, device and inode: a line that stops before the inode has no name.
  uint64_t skipped;
  const char* name = nullptr;
  if ((p = scanNumber(p, 16, &skipped)) != nullptr &&
      (p = scanNumber(p, 16, &skipped)) != nullptr && *p++ == ':' &&
      (p = scanNumber(p, 16, &skipped)) != nullptr &&
      (p = scanNumber(p, 10, &skipped)) != nullptr) {
    name = skipSpace(p);
  }
  // Points at the terminator, which makes the name empty rather than null.
  if (name == nullptr) name = line + strlen(line);
  size_t length = strlen(name);
  if (length > 0 && name[length - 1] == '\n') --length;
  out->name = name;
  out->nameLength = length;
  return true;
}

}  // namespace crash

using namespace crash;

extern "C" map_region* load_map_info_list(pid_t pid) {
  char path[64];
  TextWriter(path, sizeof path).text("/proc/").signedDecimal(pid).text("/maps");
  LineReader reader(path);
  if (!reader.isOpen()) return nullptr;
  map_region* list = nullptr;
  char line[1024];
  while (reader.readLine(line, sizeof line)) {
    MapsLine fields;
    if (!parseMapsLine(line, &fields)) continue;
    map_region* region =
        static_cast<map_region*>(allocateStorage(sizeof(map_region) + fields.nameLength + 1));
    // A region that cannot be stored is left out and the reading goes on, so the list may be
    // partial.
    if (region == nullptr) continue;
    region->start = fields.start;
    region->end = fields.end;
    // A shorter field leaves both flags false, and characters past its terminator are not
    // examined.
    bool full = strlen(fields.permissions) == 4;
    region->readable = full && fields.permissions[0] == 'r';
    region->executable = full && fields.permissions[2] == 'x';
    memcpy(region->name, fields.name, fields.nameLength);
    region->name[fields.nameLength] = '\0';
    // Each region goes in front, so the list runs in the reverse of the file's order.
    region->next = list;
    list = region;
  }
  return list;
}

extern "C" void free_map_info_list(map_region* list) {
  while (list != nullptr) {
    map_region* next = list->next;
    list->next = nullptr;
    list = next;
  }
}

extern "C" ptrace_context* load_ptrace_context(pid_t pid) {
  // Allocated before the regions and symbols, so that releasing from the context later covers them
  // too.
  ptrace_context* context = static_cast<ptrace_context*>(allocateStorage(sizeof(ptrace_context)));
  if (context == nullptr) return nullptr;
  context->map_info_list = load_map_info_list(pid);
  for (map_region* region = context->map_info_list; region != nullptr; region = region->next) {
    uint32_t magic;
    // The order matters: memory is peeked only in a readable region, and magic is compared only
    // once peek_word has filled it.
    if (!region->readable || !region->executable || !peek_word(region->start, &magic) ||
        magic != kElfMagic) {
      continue;
    }
    region->data = static_cast<region_unwind_data*>(allocateStorage(sizeof(region_unwind_data)));
    // A region without a name has no file to open, so its data stays without symbols.
    if (region->data != nullptr && region->name[0] != '\0') {
      region->data->symbols = load_symbol_table(region->name);
    }
  }
  return context;
}

extern "C" void free_ptrace_context(ptrace_context* context) {
  if (context == nullptr) return;
  for (map_region* region = context->map_info_list; region != nullptr; region = region->next) {
    if (region->data == nullptr) continue;
    free_symbol_table(region->data->symbols);
    region->data = nullptr;
  }
  // The list is walked for its symbol tables before this call, which cuts the links between
  // regions.
  free_map_info_list(context->map_info_list);
  context->map_info_list = nullptr;
  releaseStorageFrom(context);
}

extern "C" const map_region* find_map_info(const map_region* list, uintptr_t address) {
  for (; list != nullptr; list = list->next) {
    // The end is exclusive, so an address on the border of two adjacent regions belongs to the
    // higher one.
    if (list->start <= address && address < list->end) return list;
  }
  return nullptr;
}
