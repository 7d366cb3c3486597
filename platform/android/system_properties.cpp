/*
 * Keeps named properties in a fixed static table that setSystemProperty fills and
 * __system_property_get reads, both through findSlot. The read takes no lock and allocates
 * nothing, as signal context requires. Names are never removed, so the table holds at most kSlots
 * different ones.
 */
#include <android/system_properties_stub.h>
#include <sys/system_properties.h>

#include <cstring>

namespace android_stub {
namespace {

constexpr size_t kMaxName = 64;
constexpr size_t kSlots = 8;

struct Property {
  char name[kMaxName];
  char value[PROP_VALUE_MAX];
};

Property g_properties[kSlots];

Property* findSlot(const char* name) {
  for (Property& property : g_properties) {
    if (strcmp(property.name, name) == 0) return &property;
  }
  return nullptr;
}

}  // namespace

bool setSystemProperty(const char* name, const char* value) {
  if (name == nullptr || name[0] == '\0' || strlen(name) >= kMaxName) return false;
  Property* slot = findSlot(name);
  // A new name takes the first unnamed slot. With every slot taken it is refused, while a known
  // name can still be overwritten.
  if (slot == nullptr) slot = findSlot("");
  if (slot == nullptr) return false;
  strcpy(slot->name, name);
  slot->value[0] = '\0';
  // Cuts a long value to PROP_VALUE_MAX - 1 bytes, leaving room for the terminator that strncat
  // adds.
  if (value != nullptr) strncat(slot->value, value, PROP_VALUE_MAX - 1);
  return true;
}

}  // namespace android_stub

extern "C" int __system_property_get(const char* name, char* value) {
  // Runs in signal context (the crash reporter reads the build fingerprint).
  value[0] = '\0';
  if (name == nullptr || name[0] == '\0') return 0;
  const android_stub::Property* property = android_stub::findSlot(name);
  if (property == nullptr) return 0;
  size_t length = strlen(property->value);
  memcpy(value, property->value, length + 1);
  return static_cast<int>(length);
}
