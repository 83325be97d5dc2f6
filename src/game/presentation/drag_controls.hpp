// Pointer-driven controls of the garage: an object kept facing a target while the player drags
// (`RotateAroundOBject`), a 3D object dragged inside a small square (`DragMouse`), and a panel held
// inside its limits that glides to one of five stops (`ClampPos`) unless the player drags it
// (`DragObject`, the widget toolkit's drag handler extended to cancel the glide).
#pragma once

#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"
#include "engine/ui/ui.hpp"

class RotateAroundOBject : public plat::Component {
 public:
  float sensitivity = 10;
  plat::Vec3 firstPressPos{}, secondPressPos{};
  float minRotationX = 45, maxRotationX = 100;  // degrees
  float minRotationY = 30, maxRotationY = 30;   // Euler y held in [-minRotationY, maxRotationY]
  plat::ObjRef Target;

  void update() override;
};

class DragMouse : public plat::Component {
 public:
  float xminlimit = 0, xmaxlimit = 0, yminlimt = 0, ymaxlimit = 0;  // world box, set at start-up
  plat::Vec3 startpos{}, dragpos{}, mOffset{};
  float mZCoord = 0;  // screen depth of the object at the press (m)

  void start() override;
  void update() override;
  // The pointer as a world point at depth mZCoord in front of the main camera.
  plat::Vec3 GetMouseAsWorldPoint() const;
  void OnMouseDown();
  void OnMouseDrag();

 private:
  bool pressed_ = false;
  plat::Vec2 last_pointer_{};
};

class ClampPos : public plat::Component {
 public:
  ClampPos();
  float xminlimit = 0, xmaxlimit = 0, yminlimt = 0, ymaxlimit = 0;  // local limits
  int LevelSelected = 0;                 // 0..4, the stop of the last button
  std::vector<plat::ObjRef> selectedpos;  // the five stops
  static inline plat::StaticFlag buttonclick;  // a stop was chosen and no drag has happened since

  void button0() { choose(0); }
  void button1() { choose(1); }
  void button2() { choose(2); }
  void button3() { choose(3); }
  void button4() { choose(4); }
  void update() override;

 private:
  void choose(int stop);
};

// The drag-object handler of a map or list panel: a drag by the player cancels a ClampPos glide.
class DragObject : public plat::ui::DragHandler {
 public:
  // Shared by every panel: the player has dragged since the last stop button was pressed.
  static inline plat::StaticFlag drag_started;

  DragObject() { moves_object = true; }
  void drag(const plat::ui::PointerEvent& e) override;
};
