// The ELF32 symbol loader on arbitrary bytes: it must reject or read them without ever reading
// outside the image (AddressSanitizer checks every access).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crash/maps.h"
#include "crash/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool reserved = crash::reserveStorage(256u << 20);
  if (!reserved) return 0;
  crash::StorageScope scope;
  // An exact-size copy, so that a read past the end hits the heap's red zone.
  std::vector<uint8_t> image(data, data + size);
  symbol_table* table = crash::loadSymbolTableFromImage(image.data(), image.size());
  if (table == nullptr) return 0;
  for (size_t i = 0; i < table->num_symbols; ++i) {
    const elf_symbol& symbol = table->symbols[i];
    if (i > 0 && table->symbols[i - 1].start > symbol.start) __builtin_trap();
    if (strlen(symbol.name) > size) __builtin_trap();
    find_symbol(table, symbol.start);
  }
  return 0;
}
