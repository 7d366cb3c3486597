// Written by hand, not generated: what the natives of generated_natives.h share out of line.
#include "Bindings/generated_natives.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace script::binding {

void logError(const NativeSite& site, const char* message) {
  logLocation(site.file, site.line, site.name);
  engine::log("%s", message);
}

void logAndReport(JSContext* cx, const NativeSite& site, const char* message) {
  logError(site, message);
  // A failed conversion may have raised its own error; that one stays pending and the general
  // message reaches only the log.
  if (!JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "%s", message);
}

void reportArgumentCount(JSContext* cx, unsigned argc) {
  JS_ReportErrorUTF8(cx, "Unexpected number of arguments: %d", static_cast<int>(argc));
}

void reportNativeFailure(JSContext* cx) noexcept {
  try {
    // Rethrowing lets the handlers below sort the exception by type; with none being handled, this
    // would terminate the process.
    throw;
  } catch (const std::bad_alloc&) {
    JS_ReportOutOfMemory(cx);
  } catch (const std::length_error&) {  // a text longer than a string can hold
    JS_ReportOutOfMemory(cx);
  } catch (const std::exception& error) {
    JS_ReportErrorUTF8(cx, "native error: %s", error.what());
  } catch (...) {
    JS_ReportErrorUTF8(cx, "native error");
  }
}

// SpiderMonkey treats false without a pending exception as uncatchable, so a script's try/catch
// cannot intercept it.
bool noInstances(JSContext*, unsigned, JS::Value*) { return false; }

JSObject* registerClass(JSContext* cx, JSObject* global, const JSClass* jsClass,
                        JSNative constructor, const JSPropertySpec* properties,
                        const JSFunctionSpec* functions, const JSFunctionSpec* staticFunctions,
                        std::uint32_t typeId) {
  // Rooted because the calls below can trigger garbage collection.
  JS::RootedObject target(cx, global);
  JS::RootedObject proto(cx, JS_InitClass(cx, target, nullptr, jsClass, constructor, 0, properties,
                                          functions, nullptr, staticFunctions));
  if (!proto) return nullptr;
  // The global property gets exactly enumerable and read-only: defined again over the
  // configurable one that JS_InitClass made.
  JS::RootedValue constructorValue(cx);
  if (JS_GetProperty(cx, target, jsClass->name, &constructorValue)) {
    JS_DefineProperty(cx, target, jsClass->name, constructorValue,
                      JSPROP_ENUMERATE | JSPROP_READONLY);
  }
  addType(typeId, jsClass, proto, nullptr);
  return proto;
}

}  // namespace script::binding
