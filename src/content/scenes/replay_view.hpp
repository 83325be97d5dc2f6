// What a player sees of recordings in a gameplay scene: the translucent ghost of the run being
// raced and its "BEST" marker on the HUD, the REPLAY button beside the results, and the replay
// panel (exit, play/pause, speed, camera, race it, a scrub bar) while a replay plays.
#pragma once

#include <functional>

#include "content/scenes/hud.hpp"
#include "engine/core/core.hpp"

namespace content {

// Poses its object along the ghost track of the run being raced (Director::ghost()).
class GhostCar : public plat::Component {
 public:
  // Builds the ghost's look for a car of the catalogue (called once, when a ghost first shows).
  std::function<void(plat::Object& ghost, int car)> dress;

  void start() override;
  void update() override;

 private:
  uint64_t start_steps_ = 0;
  bool dressed_ = false;
};

// Buttons and labels of the replay panel, and the controls it hides while a replay plays.
class ReplayPanel : public plat::Component {
 public:
  ReplayPanel();
  plat::ObjRef bar, status, detail, play, speed_caption, camera_caption, scrub, race;
  std::vector<plat::ObjRef> hidden_in_replay;  // the driving controls: a replay drives itself
  plat::ObjRef replay_button, share_button;    // on the results
  plat::ObjRef best, best_value;               // the "BEST" marker

  void update() override;
  // Trackside and orbit cameras, after the follow camera has moved.
  void late_update() override;

 private:
  bool shown_ = false;
  float orbit_ = 0;  // degrees
};

// A career tile's best points ("" for a level without a kept best).
class CareerBestLabel : public plat::Component {
 public:
  int level = 0;
  void start() override;
};

// Adds the ghost, the best marker, the REPLAY button and the replay panel to a gameplay scene.
void build_replay_ui(plat::Engine& e, const Hud& hud, std::function<void(plat::Object&, int)> dress_ghost);

}  // namespace content
