// The engine's own script binding sets, in the order the launch registers them after the
// bridge's. On the device they define the engine's script classes; ours only record that they
// ran ("bindings: core"), so that tests can follow the order of a start.
#pragma once

struct JSContext;
class JSObject;

// Rows: function name, the text it records.
#define ENGINE_BINDING_SETS(X)                       \
  X(registerCoreBindings, "core")                    \
  X(registerExtensionBindings, "extension")          \
  X(registerExtensionAdditions, "extension additions") \
  X(registerCoreAdditions, "core additions")         \
  X(registerSceneReaderBindings, "scene reader")     \
  X(registerSystemBindings, "system")                \
  X(registerPhysicsBindings, "physics")              \
  X(registerGlBindings, "OpenGL ES")

namespace engine::bindings {

#define ENGINE_DECLARE_BINDING_SET(function, text) void function(JSContext* cx, JSObject* global);
ENGINE_BINDING_SETS(ENGINE_DECLARE_BINDING_SET)
#undef ENGINE_DECLARE_BINDING_SET

}  // namespace engine::bindings
