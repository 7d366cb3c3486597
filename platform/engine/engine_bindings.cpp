/*
 * Expands the header's rows into one function each, which records its row's text and uses neither
 * argument.
 */
#include "platform/engine/engine_bindings.h"

#include "platform/engine/event_log.h"

namespace engine::bindings {

#define ENGINE_DEFINE_BINDING_SET(function, text) \
  void function(JSContext*, JSObject*) { recordEvent("bindings: " text); }
ENGINE_BINDING_SETS(ENGINE_DEFINE_BINDING_SET)
#undef ENGINE_DEFINE_BINDING_SET

}  // namespace engine::bindings
