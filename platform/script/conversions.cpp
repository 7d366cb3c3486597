/*
 * Converts values between scripts and native code. The integer conversions go through
 * truncatedNumber and then saturate, while the 64-bit and string ones go through the value's
 * string form. Failures into native code end in fail, which leaves an exception pending; the
 * conversions towards scripts instead clear the exception and give null.
 */
#include "platform/script/conversions.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/log.h"

namespace script {
namespace {

constexpr char kConversionError[] = "Error processing arguments";

// The caller passes its own line and function, so the log names the conversion that failed and not
// this helper. Returns false so that callers can return its result directly.
bool fail(JSContext* cx, int line, const char* function) {
  logLocation(__FILE__, line, function);
  engine::log("%s", kConversionError);
  if (!JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "%s", kConversionError);
  return false;
}

// The number, cut towards zero; false for NaN or a throwing conversion.
bool truncatedNumber(JSContext* cx, JS::HandleValue value, double* out) {
  double number;
  // Infinity passes and is saturated by the callers; NaN has no place in an integer range and is
  // refused.
  if (!JS::ToNumber(cx, value, &number) || std::isnan(number)) return false;
  *out = std::trunc(number);
  return true;
}

}  // namespace

void logLocation(const char* file, int line, const char* function) {
  engine::log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
}

bool jsvalToInt32(JSContext* cx, JS::HandleValue value, int* out) {
  double number;
  if (!truncatedNumber(cx, value, &number)) return fail(cx, __LINE__, __func__);
  // The range is checked before the cast, since casting a double that the target type cannot hold
  // is undefined. 3e9 gives INT32_MAX, -2.7 gives -2.
  if (number <= INT32_MIN) {
    *out = INT32_MIN;
  } else if (number >= INT32_MAX) {
    *out = INT32_MAX;
  } else {
    *out = static_cast<int>(number);
  }
  return true;
}

bool jsvalToUint32(JSContext* cx, JS::HandleValue value, unsigned int* out) {
  double number;
  if (!truncatedNumber(cx, value, &number)) return fail(cx, __LINE__, __func__);
  if (number <= 0) {
    *out = 0;
  } else if (number >= UINT32_MAX) {
    *out = UINT32_MAX;
  } else {
    *out = static_cast<unsigned int>(number);
  }
  return true;
}

// Goes through text because a double is exact only up to 2^53: the string "9007199254740993" keeps
// its last digit here, but would lose it as a number.
bool jsvalToLongLong(JSContext* cx, JS::HandleValue value, long long* out) {
  JS::RootedString string(cx, JS::ToString(cx, value));
  JS::UniqueChars bytes = string ? JS_EncodeStringToUTF8(cx, string) : nullptr;
  if (!bytes) return fail(cx, __LINE__, __func__);
  *out = strtoll(bytes.get(), nullptr, 10);
  return true;
}

bool jsvalToStdString(JSContext* cx, JS::HandleValue value, std::string* out) {
  JS::RootedString string(cx, JS::ToString(cx, value));
  JSLinearString* linear = string ? JS_EnsureLinearString(cx, string) : nullptr;
  if (!linear) return fail(cx, __LINE__, __func__);
  // The exact UTF-8 length is measured first, so the buffer holds the whole text; resize then
  // keeps just the bytes written.
  std::string text(JS::GetDeflatedUTF8StringLength(linear), '\0');
  text.resize(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(text.data(), text.size())));
  *out = std::move(text);
  return true;
}

bool jsvalToBool(JSContext*, JS::HandleValue value, bool* out) {
  *out = JS::ToBoolean(value);
  return true;
}

JS::Value stdStringToJsval(JSContext* cx, const std::string& text) {
  if (text.empty()) return JS::NullValue();
  JSString* string = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
  if (!string) {
    // The caller gets null as an ordinary result, so the exception must not stay pending and
    // surface in later script code.
    JS_ClearPendingException(cx);
    return JS::NullValue();
  }
  return JS::StringValue(string);
}

JS::Value longLongToJsval(JSContext* cx, long long value) {
  // A value that a double holds exactly has the language's own number text for its "%lld" text,
  // and the engine keeps that text for small numbers and the last one it made: an id query gives
  // the same id call after call, and then allocates nothing.
  constexpr long long kExact = 1LL << 53;
  // Within 2^53 either way, the cast to double loses nothing, so the number's text has the same
  // digits as the integer's.
  if (value >= -kExact && value <= kExact) {
    JS::RootedValue number(cx, JS::NumberValue(static_cast<double>(value)));
    if (JSString* string = JS::ToString(cx, number)) return JS::StringValue(string);
    JS_ClearPendingException(cx);
    return JS::NullValue();
  }
  // Beyond, the "%lld" text made here, without printf's cost.
  char text[24];
  // The longest text, "-9223372036854775808", has 20 characters and fits. to_chars writes no
  // terminator, so the length is passed on.
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  JSString* string = JS_NewStringCopyN(cx, text, static_cast<size_t>(end - text));
  if (!string) {
    JS_ClearPendingException(cx);
    return JS::NullValue();
  }
  return JS::StringValue(string);
}

JS::Value uint32ToJsval(unsigned int value) { return JS::NumberValue(value); }

// The engine packs its value tags into NaN bit patterns, so an arbitrary NaN could be read as
// another type of value.
JS::Value floatToJsval(float value) { return JS::CanonicalizedDoubleValue(value); }

}  // namespace script
