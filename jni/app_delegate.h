// The game's application: its launch sets the engine up for the game's scripts, and its
// background and foreground switch the director's frame loop off and on.
#pragma once

#include "platform/engine/application.h"
#include "platform/script/script_host.h"

class AppDelegate : public engine::Application {
 public:
  // Made once, by the renderer's first native init, and never deleted.
  AppDelegate() = default;

  // Gives the director the GL view, sets the design resolution and the frame interval, puts
  // the external asset directory first on the search path, adds the system's registration
  // callbacks to the script host, starts it and makes it the engine's script engine.
  bool launch() override;
  // Stops the director's animation; nothing else.
  void toBackground() noexcept override;
  // Starts the director's animation; nothing else.
  void toForeground() noexcept override;
};

// The callbacks that the launch appends to the script host's list, in their order: the
// bridge's two, then the engine's eight binding sets.
extern const script::ScriptHost::RegistrationCallback kLaunchRegistrations[10];
