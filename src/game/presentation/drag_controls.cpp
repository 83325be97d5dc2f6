/*
 * Turns pointer input into movement of garage objects. The rotator and the 3D drag poll the mouse
 * every frame, the drag going through its own press and move handlers once a ray has confirmed
 * that the press hit the object. The panel works from events instead: a stop button starts a glide
 * and a drag cancels it, both through two static flags shared by ClampPos and DragObject.
 * DragMouse and ClampPos end each update by clamping the position, so whatever moved the object
 * before that point is held inside the limits.
 */
#include "game/presentation/drag_controls.hpp"

#include "game/menu/links.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"

namespace {

const plat::Input* input_of(const plat::Engine& e) { return e.service<plat::Input>(); }

}  // namespace

// --- RotateAroundOBject ------------------------------------------------------------------------------

void RotateAroundOBject::update() {
  const plat::Input* in = input_of(engine());
  if (!in) return;
  const plat::Vec2 p = in->mouse_position();
  if (in->get_mouse_button_down(plat::mouse::left)) firstPressPos = {p.x, p.y, 0};
  if (!in->get_mouse_button(plat::mouse::left)) return;
  secondPressPos = {p.x, p.y, 0};
  // A press without movement leaves the rotation alone; turning starts once the pointer differs
  // from where it went down.
  if (secondPressPos == firstPressPos) return;
  plat::Object* t = Target.get();
  if (!t) return;
  plat::Object& self = object();
  self.set_rotation(plat::Quat::look_rotation(t->position() - self.position(), plat::Vec3::up()));
  // Euler angles as the platform reports them, 0..360: a slight turn left reads 350, not -10.
  const plat::Vec3 a = self.euler();
  // With the default limits a pitch of 20 is raised to 45. Roll is set to zero.
  self.set_euler({std::clamp(a.x, minRotationX, maxRotationX), std::clamp(a.y, -minRotationY, maxRotationY), 0});
}

// --- DragMouse -----------------------------------------------------------------------------------------

void DragMouse::start() {
  // The box is centred on the starting position, so an object starting at x = 2 can move between
  // 1.5 and 2.5.
  const plat::Vec3 p = object().position();
  xminlimit = p.x - 0.5f;
  xmaxlimit = p.x + 0.5f;
  yminlimt = p.y - 0.5f;
  ymaxlimit = p.y + 0.5f;
}

plat::Vec3 DragMouse::GetMouseAsWorldPoint() const {
  const plat::Input* in = input_of(engine());
  const plat::Camera* cam = plat::Camera::main(engine());
  if (!in || !cam) return object().position();
  const plat::Vec2 m = in->mouse_position();
  return cam->screen_to_world({m.x, m.y, mZCoord});
}

void DragMouse::OnMouseDown() {
  // The depth has to be stored first, because GetMouseAsWorldPoint reads it for both the start
  // point and the offset. The offset keeps the grabbed spot under the pointer instead of pulling
  // the object's centre there.
  if (const plat::Camera* cam = plat::Camera::main(engine())) mZCoord = cam->world_to_screen(object().position()).z;
  startpos = GetMouseAsWorldPoint();
  mOffset = object().position() - GetMouseAsWorldPoint();
}

void DragMouse::OnMouseDrag() {
  dragpos = GetMouseAsWorldPoint();
  const float moved = plat::distance(startpos, dragpos);
  plat::log_info(plat::float_to_text(moved));
  // The threshold is measured from the press point, not from the previous frame, so slow drags get
  // past it too. Each call covers part of the remaining gap: at 0.02 s a frame, t is 0.1, a tenth
  // of it.
  if (moved > 0.1f) {
    const float t = engine().time().delta_time * 5;
    object().set_position(plat::lerp(object().position(), GetMouseAsWorldPoint() + mOffset, t));
  }
}

void DragMouse::update() {
  const plat::Input* in = input_of(engine());
  if (in) {
    const plat::Vec2 m = in->mouse_position();
    if (in->get_mouse_button_down(plat::mouse::left)) {
      pressed_ = false;
      const plat::Camera* cam = plat::Camera::main(engine());
      auto* world = dynamic_cast<plat::PhysicsWorld*>(engine().physics());
      if (cam && world) {
        const plat::Ray ray = cam->screen_point_to_ray(m.x, m.y);
        const auto hit = world->raycast(ray.origin, ray.direction, cam->far_clip);
        // A hit on another object leaves pressed_ false, so holding the button afterwards cannot
        // drag this one.
        if (hit && hit->object == &object()) {
          pressed_ = true;
          OnMouseDown();
        }
      }
      last_pointer_ = m;
    } else if (pressed_ && in->get_mouse_button(plat::mouse::left)) {
      // A pointer held still makes no drag step, so the object stops where it is even if it has
      // not caught up.
      if (m != last_pointer_) OnMouseDrag();
      last_pointer_ = m;
    } else {
      pressed_ = false;
    }
  }
  // This runs even without an input service or a drag, and it also pins z to 0.
  const plat::Vec3 p = object().position();
  object().set_position({std::clamp(p.x, xminlimit, xmaxlimit), std::clamp(p.y, yminlimt, ymaxlimit), 0});
}

// --- ClampPos ------------------------------------------------------------------------------------------

ClampPos::ClampPos() {
  op("button0", [this] { button0(); });
  op("button1", [this] { button1(); });
  op("button2", [this] { button2(); });
  op("button3", [this] { button3(); });
  op("button4", [this] { button4(); });
}

void ClampPos::choose(int stop) {
  // The glide in update needs both flags in this state; a later drag sets them the other way and
  // so stops it.
  DragObject::drag_started = false;
  buttonclick = true;
  LevelSelected = stop;
}

void ClampPos::update() {
  plat::Object& self = object();
  if (!DragObject::drag_started && buttonclick)
    if (plat::Object* stop = menu::obj_at(selectedpos, LevelSelected, "selectedpos"))
      self.set_local_position(
          plat::lerp(self.local_position(), stop->local_position(), engine().time().delta_time * 10));
  const plat::Vec3 p = self.local_position();
  // std::clamp requires the lower bound not to exceed the upper one, hence the min: limits of 50
  // and 20 hold the value at 20.
  self.set_local_position({std::clamp(p.x, std::min(xminlimit, xmaxlimit), xmaxlimit),
                           std::clamp(p.y, std::min(yminlimt, ymaxlimit), ymaxlimit), 0});
}

// --- DragObject ------------------------------------------------------------------------------------------

void DragObject::drag(const plat::ui::PointerEvent& e) {
  plat::log_info("drag");
  drag_started = true;
  ClampPos::buttonclick = false;
  plat::ui::DragHandler::drag(e);
}
