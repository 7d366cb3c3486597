/*
 * Checks how a design area is scaled and placed on a frame, which design sizes are accepted, and
 * how long an application object stays current. The view is shared, so sizes set in one case carry
 * over to the next unless they are set again. Engine actions are read from a shared event list,
 * and calling takeEvents just before an action drops what earlier steps recorded.
 */
#include <gmock/gmock.h>

#include <string>

#include "platform/engine/application.h"
#include "platform/engine/director.h"
#include "platform/engine/event_log.h"
#include "platform/engine/gl_view.h"

namespace {

using engine::ResolutionPolicy;
using testing::ElementsAre;

TEST(GLViewTest, DesignAreaIsFittedToTheFrame) {
  struct Case {
    const char* name;
    engine::Size frame, design;
    ResolutionPolicy policy;
    float scaleX, scaleY, viewportX, viewportY;
  };
  // In the first row the ratios are 1080/640 = 1.6875 and 1920/1136, about 1.690. The smaller one
  // wins, the scaled height is 1917, and half of the 3 spare pixels gives 1.5. No border takes the
  // larger ratio: 1136 * 2 = 2272, so the offset is (1136 - 2272) / 2 = -568.
  const Case cases[] = {
      // Show all: the smaller ratio on both axes, the design area centred.
      {"taller surface", {1080, 1920}, {640, 1136}, ResolutionPolicy::ShowAll, 1.6875f, 1.6875f, 0.0f, 1.5f},
      {"wider surface", {1280, 1136}, {640, 1136}, ResolutionPolicy::ShowAll, 1.0f, 1.0f, 320.0f, 0.0f},
      {"same shape", {320, 568}, {640, 1136}, ResolutionPolicy::ShowAll, 0.5f, 0.5f, 0.0f, 0.0f},
      {"exact fit", {1280, 1136}, {640, 1136}, ResolutionPolicy::ExactFit, 2.0f, 1.0f, 0.0f, 0.0f},
      {"no border", {1280, 1136}, {640, 1136}, ResolutionPolicy::NoBorder, 2.0f, 2.0f, 0.0f, -568.0f},
  };
  engine::GLView* view = engine::GLView::sharedView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    EXPECT_FLOAT_EQ(view->scaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view->scaleY(), c.scaleY);
    EXPECT_FLOAT_EQ(view->viewportX(), c.viewportX);
    EXPECT_FLOAT_EQ(view->viewportY(), c.viewportY);
  }
  EXPECT_EQ(static_cast<int>(ResolutionPolicy::ShowAll), 2);
}

// A zero in either dimension keeps the earlier 640 x 1136 and records no event, but -1 is stored
// as given, so a caller that computes a height has to rule out negative values itself.
TEST(GLViewTest, ZeroDesignSizeIsIgnoredNegativeIsNot) {
  engine::GLView* view = engine::GLView::sharedView();
  view->setFrameSize(1080, 1920);
  view->setDesignResolutionSize(640, 1136, ResolutionPolicy::ShowAll);
  engine::takeEvents();
  view->setDesignResolutionSize(640, 0, ResolutionPolicy::ShowAll);
  view->setDesignResolutionSize(0, 1136, ResolutionPolicy::ShowAll);
  EXPECT_FLOAT_EQ(view->designResolutionSize().height, 1136);
  EXPECT_THAT(engine::takeEvents(), ElementsAre());
  view->setDesignResolutionSize(640, -1, ResolutionPolicy::ShowAll);
  EXPECT_FLOAT_EQ(view->designResolutionSize().height, -1);
}

class CountingApp : public engine::Application {
 public:
  bool launch() override { return ++launches > 0; }
  void toBackground() noexcept override {}
  void toForeground() noexcept override {}
  int launches = 0;
};

TEST(ApplicationTest, TheInstanceIsTheCurrentApplicationUntilItGoes) {
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
  {
    CountingApp app;
    EXPECT_EQ(engine::Application::getInstance(), &app);
    // Drops the event that construction records, so the list below holds only the run and the
    // interval.
    engine::takeEvents();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
    app.setAnimationInterval(0.5);
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->animationInterval(), 0.5);
    EXPECT_THAT(engine::takeEvents(), ElementsAre("application: run", "director: frame interval 0.5"));
  }
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

}  // namespace
