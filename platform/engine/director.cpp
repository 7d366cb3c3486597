#include "platform/engine/director.h"

#include <cstdio>
#include <string>

#include "platform/engine/event_log.h"

namespace engine {

Director* Director::getInstance() {
  static Director* const director = new Director;
  return director;
}

void Director::setOpenGLView(GLView* view) {
  m_view = view;
  recordEvent(view ? "director: set view" : "director: no view");
}

void Director::setAnimationInterval(double seconds) {
  m_animationInterval = seconds;
  char text[64];
  std::snprintf(text, sizeof text, "director: frame interval %.17g", seconds);
  recordEvent(text);
}

void Director::stopAnimation() {
  m_animating = false;
  recordEvent("director: stop animation");
}

void Director::startAnimation() {
  m_animating = true;
  recordEvent("director: start animation");
}

void Director::setGLDefaultValues() { recordEvent("director: GL defaults"); }

}  // namespace engine
