// The engine renderer's native init (standin.engine.Renderer.nativeInit), called on the render
// thread each time the GL surface is created. The first call launches the application; a later
// one follows a lost GL context and rebuilds what lived in it.
#include <jni.h>

#include "jnikit/entry.h"
#include "jni/app_delegate.h"
#include "platform/engine/director.h"
#include "platform/engine/gl_resources.h"
#include "platform/engine/gl_view.h"
#include "platform/engine/notification_center.h"

namespace {

void surfaceCreated(jint width, jint height) {
  engine::Director* director = engine::Director::getInstance();
  if (!director->getOpenGLView()) {
    engine::GLView::sharedView()->setFrameSize(static_cast<float>(width),
                                               static_cast<float>(height));
    // The application base records the delegate as the current application; it is never
    // deleted.
    engine::Application* app = new AppDelegate;
    app->run();
    return;
  }
  engine::draw_primitives::init();
  engine::gl_state::invalidateStateCache();
  engine::ShaderCache::getInstance()->reloadDefaultShaders();
  engine::TextureCache::getInstance()->reloadAllTextures();
  engine::NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
  director->setGLDefaultValues();
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_standin_engine_Renderer_nativeInit(JNIEnv* env, jclass,
                                                                          jint width, jint height) {
  bc::jni::guardEntry(env, {"engine", "nativeInit"}, [&] { surfaceCreated(width, height); });
}
