// The hand-written part of the module "bramblecovebindings": getLocalizedString, whose variable
// list of texts the generated natives cannot take.
#pragma once

#include "platform/script/engine.h"

// The registration callback that adds getLocalizedString to the global BramblecoveBindingsC
// (to a new plain object when the module's registration has not run before it).
BC_EXPORT void register_bramblecovebindings_js_extensions(JSContext* cx, JSObject* global);

// getLocalizedString(key, text1, ..., text10): the host's text, null when it is empty.
BC_EXPORT bool js_bramblecovebindings_BramblecoveBindingsC_getLocalizedString(JSContext* cx,
                                                                              unsigned argc,
                                                                              JS::Value* vp);
