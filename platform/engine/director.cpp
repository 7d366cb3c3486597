/*
 * Holds the process's one director, whose setters store the new state and then record an event, so
 * a log reader sees each change in call order. No drawing happens here.
 */
#include "platform/engine/director.h"

#include <cstdio>
#include <string>

#include "platform/engine/event_log.h"

namespace engine {

Director* Director::getInstance() noexcept {
  static Director director;  // allocates nothing, so that no caller sees an exception here
  return &director;
}

void Director::setOpenGLView(GLView* view) {
  m_view = view;
  recordEvent(view ? "director: set view" : "director: no view");
}

void Director::setAnimationInterval(double seconds) {
  m_animationInterval = seconds;
  char text[64];
  // Seventeen significant digits tell any two doubles apart, and the longest such text still fits
  // the buffer after the prefix.
  std::snprintf(text, sizeof text, "director: frame interval %.17g", seconds);
  recordEvent(text);
}

void Director::stopAnimation() noexcept {
  m_animating = false;
  recordEvent("director: stop animation");
}

void Director::startAnimation() noexcept {
  m_animating = true;
  recordEvent("director: start animation");
}

void Director::setGLDefaultValues() { recordEvent("director: GL defaults"); }

}  // namespace engine
