/*
 * Tracks the current application from construction to destruction and gives the base defaults; run
 * turns the result of the derived launch into an exit code, and the frame interval goes on to the
 * director.
 */
#include "platform/engine/application.h"

#include "platform/engine/director.h"
#include "platform/engine/event_log.h"

namespace engine {

Application* Application::s_current = nullptr;

Application::Application() {
  s_current = this;
  recordEvent("application: created");
}

Application::~Application() {
  // A later instance may have replaced this one, and its record must survive.
  if (s_current == this) s_current = nullptr;
}

void Application::setAnimationInterval(double seconds) {
  Director::getInstance()->setAnimationInterval(seconds);
}

Language Application::currentLanguage() { return Language::English; }

Platform Application::targetPlatform() { return Platform::Android; }

int Application::run() {
  recordEvent("application: run");
  return launch() ? 0 : 1;
}

}  // namespace engine
