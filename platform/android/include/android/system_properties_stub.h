// Test hook of our system-properties stand-in: the values that __system_property_get reports.
#pragma once

namespace android_stub {

// Sets `name` to `value` (cut to PROP_VALUE_MAX - 1 bytes); null or "" makes it empty again.
// Returns false when the name is too long or the stand-in's few slots are full. Call it before
// anything reads properties: setting is not synchronised with readers.
bool setSystemProperty(const char* name, const char* value);

}  // namespace android_stub
