#include "jni/app_delegate.h"

#include <cmath>
#include <string>
#include <vector>

#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/bramblecovebindings_specifics.h"
#include "bridge/BramblecoveBindingsC.h"
#include "platform/engine/director.h"
#include "platform/engine/engine_bindings.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/gl_view.h"
#include "platform/engine/jni_utility.h"
#include "platform/engine/log.h"
#include "platform/engine/script_engine_manager.h"

namespace {

constexpr float kDesignWidth = 640.0f;
constexpr double kFrameInterval = 1.0 / 60;

// The design height for the canvas height that the host reports. The host answers -1.0 when it
// cannot be reached, and the view would take a negative height: then the design area gets the
// surface's own shape at the design width, so that show-all fills the surface. Zero when the
// surface has no usable size either (the view then keeps its design resolution).
float designHeight(float canvasHeight, engine::Size frame) {
  const float height = static_cast<float>(std::floor(static_cast<double>(canvasHeight)));
  if (height > 0.0f) return height;
  float fromSurface = 0.0f;
  if (frame.width > 0.0f && frame.height > 0.0f)
    fromSurface = static_cast<float>(std::floor(double{kDesignWidth} * frame.height / frame.width));
  engine::log(
      "launch: canvas height %g gives no positive design height; design height %g from the surface",
      static_cast<double>(canvasHeight), static_cast<double>(fromSurface));
  return fromSurface;
}

}  // namespace

const script::ScriptHost::RegistrationCallback kLaunchRegistrations[10] = {
    register_all_bramblecovebindings,
    register_bramblecovebindings_js_extensions,
    engine::bindings::registerCoreBindings,
    engine::bindings::registerExtensionBindings,
    engine::bindings::registerExtensionAdditions,
    engine::bindings::registerCoreAdditions,
    engine::bindings::registerSceneReaderBindings,
    engine::bindings::registerSystemBindings,
    engine::bindings::registerPhysicsBindings,
    engine::bindings::registerGlBindings,
};

bool AppDelegate::launch() {
  engine::Director* director = engine::Director::getInstance();
  engine::GLView* view = engine::GLView::sharedView();
  director->setOpenGLView(view);

  const float height = designHeight(BramblecoveBindingsC::getCanvasHeight(), view->frameSize());
  if (height > 0.0f)
    view->setDesignResolutionSize(kDesignWidth, height, engine::ResolutionPolicy::ShowAll);

  director->setAnimationInterval(kFrameInterval);

  // The Java side may have made the host already through its get-instance entry.
  script::ScriptHost* host = script::ScriptHost::getOrCreate();

  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::vector<std::string> searchPaths = files->getSearchPaths();
  searchPaths.insert(searchPaths.begin(), engine::PluginJniUtility::getExternalAssetPath());
  files->setSearchPaths(std::move(searchPaths));

  for (script::ScriptHost::RegistrationCallback callback : kLaunchRegistrations)
    host->addRegistrationCallback(callback);
  script::ScriptHost::ThreadClaim claim(*host, "the launch");
  if (claim) host->start();
  engine::ScriptEngineManager::getInstance()->setScriptEngine(host);
  return true;
}

void AppDelegate::toBackground() noexcept { engine::Director::getInstance()->stopAnimation(); }

void AppDelegate::toForeground() noexcept { engine::Director::getInstance()->startAnimation(); }
