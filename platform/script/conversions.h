// The script host's value conversions. Each conversion into a native value returns whether it
// succeeded; on failure it logs its location line and "Error processing arguments", and reports
// that text unless an exception is already pending (the one an object's own conversion threw,
// say). All run on the script thread.
#pragma once

#include <string>

#include "platform/script/engine.h"

namespace script {

// "jsb: ERROR: File %s: Line: %d, Function: %s", through the engine's log function.
void logLocation(const char* file, int line, const char* function);

// The value's number, cut towards zero and saturated to the signed 32-bit range. Fails when
// the number conversion throws or gives NaN.
bool jsvalToInt32(JSContext* cx, JS::HandleValue value, int* out);
// The same, saturated to the unsigned range: negatives give 0, 2^32 and above 4294967295.
bool jsvalToUint32(JSContext* cx, JS::HandleValue value, unsigned int* out);
// The value's string form read as strtoll reads it with base 10 (leading digits, saturated;
// 0 without digits). Fails only when the string form cannot be had.
bool jsvalToLongLong(JSContext* cx, JS::HandleValue value, long long* out);
// The value's string form as UTF-8; NUL characters are kept, lone surrogates become U+FFFD.
bool jsvalToStdString(JSContext* cx, JS::HandleValue value, std::string* out);
// The value's truthiness; never fails.
bool jsvalToBool(JSContext* cx, JS::HandleValue value, bool* out);

// A script string of the UTF-8 text; null for the empty text and for text that is no UTF-8.
JS::Value stdStringToJsval(JSContext* cx, const std::string& text);
// The "%lld" text of the value as a script string (null when no string could be made).
JS::Value longLongToJsval(JSContext* cx, long long value);
// A script number; outputs of 2^31 and above are doubles, never negative.
JS::Value uint32ToJsval(unsigned int value);
// The float widened to a double, NaN made canonical.
JS::Value floatToJsval(float value);

}  // namespace script
