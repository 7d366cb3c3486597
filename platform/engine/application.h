// The engine's application: the base that the game's delegate derives from. Its virtual
// operations keep the slot order the engine calls them by: destructor (two slots), launch,
// to background, to foreground, animation interval, current language, target platform.
#pragma once

namespace engine {

enum class Language { English };
enum class Platform { Android };

class Application {
 public:
  // The current application, or null: the one instance that exists.
  static Application* getInstance() { return s_current; }

  // Records `this` as the current application; the destructor clears the record.
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  virtual bool launch() = 0;
  // The renderer paused. Called from the renderer's JNI entry, so it must not throw.
  virtual void toBackground() noexcept = 0;
  // The renderer resumed while the director has a GL view. Must not throw either.
  virtual void toForeground() noexcept = 0;
  virtual void setAnimationInterval(double seconds);
  virtual Language currentLanguage();
  virtual Platform targetPlatform();

  // The engine's run loop on this platform: calls launch once and returns when it returns.
  // The frames themselves are driven by the Java renderer.
  int run();

 private:
  static Application* s_current;
};

}  // namespace engine
