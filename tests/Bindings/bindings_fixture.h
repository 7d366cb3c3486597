// The script host with the bridge's registrations, started once per test program and shut down
// before the program's JVM goes (or at exit, for programs without one).
#pragma once

#include <string>
#include <vector>

#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"
#include "platform/script/script_host.h"

namespace bctest {

// gc(): a full collection, for snippets that check what survives one.
inline bool scriptGc(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS_GC(cx);
  JS::CallArgsFromVp(argc, vp).rval().setUndefined();
  return true;
}

inline void registerTestFunctions(JSContext* cx, JSObject* global) {
  JS::RootedObject target(cx, global);
  JS_DefineFunction(cx, target, "gc", scriptGc, 0, 0);
}

// The host with the start-up's two bridge callbacks (and gc()), started.
inline script::ScriptHost* startBridgeHost() {
  script::ScriptHost* host = script::ScriptHost::getOrCreate();
  if (host->registrationCallbacks().size() == 1) {
    host->addRegistrationCallback(register_all_bramblecovebindings);
    host->addRegistrationCallback(register_bramblecovebindings_js_extensions);
    host->addRegistrationCallback(registerTestFunctions);
  }
  host->start();
  return host;
}

}  // namespace bctest
