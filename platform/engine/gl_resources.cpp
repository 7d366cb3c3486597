/*
 * Stands in for the reload steps that follow a new GL context: each only records an event, so
 * their order can be read from the log. The two caches are singletons made on first use and never
 * destroyed.
 */
#include "platform/engine/gl_resources.h"

#include "platform/engine/event_log.h"

namespace engine {

ShaderCache* ShaderCache::getInstance() {
  static ShaderCache* const cache = new ShaderCache;
  return cache;
}

void ShaderCache::reloadDefaultShaders() { recordEvent("shaders: reload defaults"); }

TextureCache* TextureCache::getInstance() {
  static TextureCache* const cache = new TextureCache;
  return cache;
}

void TextureCache::reloadAllTextures() { recordEvent("textures: reload all"); }

void draw_primitives::init() { recordEvent("primitives: init"); }

void gl_state::invalidateStateCache() { recordEvent("GL state: invalidate"); }

}  // namespace engine
