// The engine's GL view: the surface's frame size and the design resolution that scenes are laid
// out in.
#pragma once

namespace engine {

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

// How the design area is fitted to the surface. The values are the engine's own.
enum class ResolutionPolicy : int {
  ExactFit = 0,
  NoBorder = 1,
  // Both axes scaled by the smaller of the two surface-to-design ratios; the design area is
  // centred and the rest of the surface is border.
  ShowAll = 2,
};

class GLView {
 public:
  // The one view of the process, made on first use and never destroyed.
  static GLView* sharedView();

  void setFrameSize(float width, float height);
  Size frameSize() const { return m_frame; }

  // Ignores a zero width or height (the view keeps its design resolution), not a negative one.
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  Size designResolutionSize() const { return m_design; }
  ResolutionPolicy resolutionPolicy() const { return m_policy; }

  // The scale from design to surface pixels on each axis, and the lower-left corner of the
  // design area on the surface.
  float scaleX() const { return m_scaleX; }
  float scaleY() const { return m_scaleY; }
  float viewportX() const { return m_viewportX; }
  float viewportY() const { return m_viewportY; }

 private:
  GLView() = default;
  void fitDesignArea();

  Size m_frame;
  Size m_design;
  ResolutionPolicy m_policy = ResolutionPolicy::ShowAll;
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;
  float m_viewportX = 0.0f;
  float m_viewportY = 0.0f;
};

}  // namespace engine
