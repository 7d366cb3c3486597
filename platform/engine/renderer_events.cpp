// The engine's side of its Java renderer's pause and resume (standin.engine.Renderer): the
// current application goes to background and, when the director has a GL view, to foreground.
// Both entries are noexcept by construction: what they call records events that never throw.
#include <jni.h>

#include "platform/engine/application.h"
#include "platform/engine/director.h"

extern "C" JNIEXPORT void JNICALL Java_standin_engine_Renderer_nativeOnPause(JNIEnv*,
                                                                             jclass) noexcept {
  if (engine::Application* app = engine::Application::getInstance()) app->toBackground();
}

extern "C" JNIEXPORT void JNICALL Java_standin_engine_Renderer_nativeOnResume(JNIEnv*,
                                                                              jclass) noexcept {
  engine::Application* app = engine::Application::getInstance();
  if (app && engine::Director::getInstance()->getOpenGLView()) app->toForeground();
}
