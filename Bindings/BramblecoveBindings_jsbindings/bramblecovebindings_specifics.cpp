/*
 * Adds the one bridge function that takes a key and a variable number of texts. Registration finds
 * or creates the global object that carries it. Each call converts the arguments to strings, lays
 * the texts out as a null-ended pointer list and passes the key and eleven pointers to the bridge;
 * nothing is kept between calls.
 */
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"

#include <string>

#include "bridge/BramblecoveBindingsC.h"
#include "Bindings/generated_natives.h"

namespace {

constexpr unsigned kMaxTexts = 10;

bool localizedString(JSContext* cx, const JS::CallArgs& args,
                     const script::binding::NativeSite& site) {
  const unsigned argc = args.length();
  // The key takes one place, so eleven arguments pass and twelve fail.
  if (argc > kMaxTexts + 1) {
    script::binding::logAndReport(cx, site, "Invalid number of arguments.");
    return false;
  }
  if (argc == 0) {
    JS_ReportErrorUTF8(cx, "Wrong number of arguments.");
    return false;
  }
  std::string key;
  if (!script::jsvalToStdString(cx, args[0], &key)) {
    script::binding::logAndReport(cx, site, "Error processing arguments.");
    return false;
  }
  // The texts convert from the last argument down; the first failure stops the rest.
  std::string texts[kMaxTexts];
  // Index 0 is the key, so the texts sit one place lower: with three arguments args[2] fills
  // texts[1], then args[1] fills texts[0]. The earlier test for zero keeps argc - 1 from wrapping
  // round.
  for (unsigned i = argc - 1; i >= 1; --i) {
    if (!script::jsvalToStdString(cx, args[i], &texts[i - 1])) {
      script::binding::logAndReport(cx, site, "Error processing arguments.");
      return false;
    }
  }
  // The list ends at the first null pointer: the unused places are all null.
  const char* list[kMaxTexts + 1] = {};
  for (unsigned i = 0; i + 1 < argc; ++i) list[i] = texts[i].c_str();
  // list[10] is null even with ten texts, and the pointers stay valid because texts lives until
  // the function returns.
  std::string text = BramblecoveBindingsC::getLocalizedString(key, list[0], list[1], list[2],
                                                              list[3], list[4], list[5], list[6],
                                                              list[7], list[8], list[9], list[10]);
  args.rval().set(script::stdStringToJsval(cx, text));
  return true;
}

}  // namespace

bool js_bramblecovebindings_BramblecoveBindingsC_getLocalizedString(JSContext* cx, unsigned argc,
                                                                    JS::Value* vp) {
  const script::binding::NativeSite site{__FILE__, __LINE__, __func__};
  return script::binding::guardNative(
      cx, [&] { return localizedString(cx, JS::CallArgsFromVp(argc, vp), site); });
}

void register_bramblecovebindings_js_extensions(JSContext* cx, JSObject* global) {
  JS::RootedObject target(cx, global);
  JS::RootedValue value(cx);
  JS_GetProperty(cx, target, "BramblecoveBindingsC", &value);
  JS::RootedObject object(cx);
  if (value.isUndefined()) {
    object = JS_NewPlainObject(cx);
    JS::RootedValue objectValue(cx, JS::ObjectOrNullValue(object));
    JS_SetProperty(cx, target, "BramblecoveBindingsC", objectValue);
  } else if (!JS_ValueToObject(cx, value, &object)) {
    object = nullptr;
  }
  // Null when the value could not become an object (null, say): nothing to define on, and the
  // registration reports nothing.
  if (!object) {
    JS_ClearPendingException(cx);
    return;
  }
  // Script can neither replace nor delete the function; the 1 is its length, for the key.
  JS_DefineFunction(cx, object, "getLocalizedString",
                    js_bramblecovebindings_BramblecoveBindingsC_getLocalizedString, 1,
                    JSPROP_READONLY | JSPROP_PERMANENT);
}
