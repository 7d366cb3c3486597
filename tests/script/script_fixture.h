// Helpers for tests that run scripts in the script host: the engine's log lines captured, and
// snippets evaluated to a value or an error text.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/script/script_host.h"

namespace bctest {

// Collects the engine's log lines while it lives.
class EngineLogCapture {
 public:
  EngineLogCapture() { m_previous = engine::setLogSink(&collect, this); }
  ~EngineLogCapture() { engine::setLogSink(m_previous, nullptr); }
  EngineLogCapture(const EngineLogCapture&) = delete;
  EngineLogCapture& operator=(const EngineLogCapture&) = delete;

  std::vector<std::string> take() { return std::exchange(m_lines, {}); }

 private:
  static void collect(const char* line, void* self) {
    static_cast<EngineLogCapture*>(self)->m_lines.push_back(line);
  }
  engine::LogSink m_previous;
  std::vector<std::string> m_lines;
};

// What a snippet gave: "value" as the language's String() of its completion value (strings
// quoted, so that "null" and null differ), "throw: message" for an exception, or "fail" when it
// stopped without one.
inline std::string evaluate(const std::string& snippet) {
  script::ScriptHost* host = script::ScriptHost::instance();
  JSContext* cx = host->context();
  std::string wrapped =
      "(function () { try { var v = (function () { return " + snippet +
      "; })(); return typeof v === 'string' ? JSON.stringify(v) : String(v); }"
      " catch (e) { return 'throw: ' + (e && e.message !== undefined ? e.message : e); } })()";
  JS::RootedValue result(cx);
  if (!host->evaluateString(wrapped.c_str(), &result)) return "fail";
  JS::RootedString text(cx, result.toString());
  JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, text);
  return bytes.get();
}

}  // namespace bctest
