// Helpers for tests that run scripts in the script host: the engine's log lines captured, and
// snippets evaluated to a value or an error text.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/script/script_host.h"

namespace bctest {

// Collects the engine's log lines while it lives, from every thread.
class EngineLogCapture {
 public:
  EngineLogCapture() { m_previous = engine::setLogSink(&collect, this); }
  ~EngineLogCapture() { engine::setLogSink(m_previous, nullptr); }
  EngineLogCapture(const EngineLogCapture&) = delete;
  EngineLogCapture& operator=(const EngineLogCapture&) = delete;

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_lines, {});
  }

 private:
  static void collect(const char* line, void* self) {
    auto* capture = static_cast<EngineLogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->m_mutex);
    capture->m_lines.push_back(line);
  }
  engine::LogSink m_previous;
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// The value of `expression`, evaluated in the host's global: it is left in a global property
// that the host's evaluation (which keeps no result) fills, and read from there. False when the
// evaluation failed.
inline bool evaluateToValue(const std::string& expression, JS::MutableHandleValue out) {
  script::ScriptHost* host = script::ScriptHost::instance();
  constexpr const char* kSlot = "__bctestValue";
  if (!host->evaluateString(("globalThis." + std::string(kSlot) + " = (" + expression + ");").c_str()))
    return false;
  JSContext* cx = host->context();
  JS::RootedObject global(cx, host->global());
  bool ok = JS_GetProperty(cx, global, kSlot, out);
  JS_DeleteProperty(cx, global, kSlot);
  return ok;
}

// What a snippet gave: "value" as the language's String() of its completion value (strings
// quoted, so that "null" and null differ), "throw: message" for an exception, or "fail" when it
// stopped without one.
inline std::string evaluate(const std::string& snippet) {
  std::string wrapped =
      "(function () { try { var v = (function () { return " + snippet +
      "; })(); return typeof v === 'string' ? JSON.stringify(v) : String(v); }"
      " catch (e) { return 'throw: ' + (e && e.message !== undefined ? e.message : e); } })()";
  JSContext* cx = script::ScriptHost::instance()->context();
  JS::RootedValue result(cx);
  if (!evaluateToValue(wrapped, &result)) return "fail";
  JS::RootedString text(cx, result.toString());
  JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, text);
  return bytes.get();
}

}  // namespace bctest
