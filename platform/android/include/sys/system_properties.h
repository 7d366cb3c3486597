// Android's system properties, as this library uses them: __system_property_get. Our stand-in
// holds a few properties that tests set (android/system_properties_stub.h); every other name
// reads as empty.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The longest value a property holds, terminator included.
#define PROP_VALUE_MAX 92

// Copies the value of `name` into `value` (PROP_VALUE_MAX bytes) and returns its length; an
// unknown or empty property gives "" and 0. Safe in signal context: no locks, no allocation.
int __system_property_get(const char* name, char* value);

#ifdef __cplusplus
}
#endif
