/*
 * Maps the design area onto the surface. Both setters store their input and call fitDesignArea, so
 * frame and design size may arrive in either order.
 */
#include "platform/engine/gl_view.h"

#include <algorithm>
#include <string>

#include "platform/engine/event_log.h"

namespace engine {

GLView* GLView::sharedView() {
  static GLView* const view = new GLView;
  return view;
}

void GLView::setFrameSize(float width, float height) {
  m_frame = {width, height};
  recordEvent("view: frame size " + std::to_string(width) + " x " + std::to_string(height));
  fitDesignArea();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  if (width == 0.0f || height == 0.0f) return;
  m_design = {width, height};
  m_policy = policy;
  recordEvent("view: design resolution " + std::to_string(width) + " x " +
              std::to_string(height) + " policy " + std::to_string(static_cast<int>(policy)));
  fitDesignArea();
}

void GLView::fitDesignArea() {
  // No design size yet: the scale and viewport keep their values, and the divisions below never
  // see a zero.
  if (m_design.width == 0.0f || m_design.height == 0.0f) return;
  m_scaleX = m_frame.width / m_design.width;
  m_scaleY = m_frame.height / m_design.height;
  if (m_policy == ResolutionPolicy::ShowAll) {
    // Frame 800 x 600 and design 400 x 400 give ratios 2 and 1.5. ShowAll takes 1.5 and viewportX
    // 100; NoBorder takes 2 and viewportY -100, cutting off top and bottom.
    m_scaleX = m_scaleY = std::min(m_scaleX, m_scaleY);
  } else if (m_policy == ResolutionPolicy::NoBorder) {
    m_scaleX = m_scaleY = std::max(m_scaleX, m_scaleY);
  }
  m_viewportX = (m_frame.width - m_design.width * m_scaleX) / 2.0f;
  m_viewportY = (m_frame.height - m_design.height * m_scaleY) / 2.0f;
}

}  // namespace engine
