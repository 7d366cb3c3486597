// The maps-line parser, and the frame line made from what it parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crash/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A maps line arrives as fgets gives it: at most 1023 bytes, NUL-terminated.
  if (size > 1023) size = 1023;
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.c_str();
  crash::MapsLine fields{};
  if (!crash::parseMapsLine(line.c_str(), &fields)) return 0;
  const char* end = line.c_str() + line.size();
  if (fields.name < line.c_str() || fields.name + fields.nameLength > end) __builtin_trap();
  std::string name(fields.name, fields.nameLength);
  frame_symbol symbol{fields.start, fields.end, &name[0], fields.permissions, nullptr};
  char buffer[800];
  int length = format_backtrace_line(0, &symbol, buffer, sizeof buffer);
  if (length < 0 || std::string(buffer).size() > sizeof buffer - 1) __builtin_trap();
  return 0;
}
