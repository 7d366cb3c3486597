// The engine's director: the GL view it draws into, its frame interval and whether its frame
// loop runs.
#pragma once

namespace engine {

class GLView;

class Director {
 public:
  // The one director of the process, made on first use and never destroyed.
  static Director* getInstance() noexcept;

  // Null until the launch hands the view over; the renderer's hook tells a first surface from a
  // re-created one by it.
  GLView* getOpenGLView() const { return m_view; }
  void setOpenGLView(GLView* view);

  void setAnimationInterval(double seconds);
  double animationInterval() const { return m_animationInterval; }

  void stopAnimation() noexcept;
  void startAnimation() noexcept;
  bool isAnimating() const { return m_animating; }

  // Blending, depth test and projection back to the engine's defaults, after a new GL context.
  void setGLDefaultValues();

 private:
  Director() = default;

  GLView* m_view = nullptr;
  double m_animationInterval = 1.0 / 60;
  bool m_animating = true;
};

}  // namespace engine
