// The engine's GL-side resources that a new GL context invalidates: the default shaders, the
// textures, the drawing primitives' set-up and the cache of GL state.
#pragma once

namespace engine {

class ShaderCache {
 public:
  static ShaderCache* getInstance();
  void reloadDefaultShaders();

 private:
  ShaderCache() = default;
};

class TextureCache {
 public:
  static TextureCache* getInstance();
  void reloadAllTextures();

 private:
  TextureCache() = default;
};

namespace draw_primitives {
// Sets the primitives' shader and colour up again.
void init();
}  // namespace draw_primitives

namespace gl_state {
// Forgets the bound program, textures and blend mode that the engine believes are current.
void invalidateStateCache();
}  // namespace gl_state

}  // namespace engine
