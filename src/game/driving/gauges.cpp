/*
 * Drives small display and car-side pieces, each from its own frame update and independent of the
 * others. The rev counter reads target rotations that are written into it from outside and the
 * accelerator from the on-screen controls, then turns needles and fills a bar. The pedal tilt and
 * rolling numbers step their own counters, the dial and the mirrored wheel copy from other objects
 * or themselves, and the screen item only computes a rectangle when asked.
 */
#include "game/driving/gauges.hpp"

#include <algorithm>
#include <cstdio>

#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "engine/ui/ui.hpp"

namespace {

// An all-zero quaternion is "not written yet", not a rotation: normalising it means nothing.
bool written(const plat::Quat& q) { return q.x != 0 || q.y != 0 || q.z != 0 || q.w != 0; }

}  // namespace

// --- the rev counter -------------------------------------------------------------------------

RPMMeterScript::RPMMeterScript() {
  // Registered by name so that the meter can be switched through an operation call as well as
  // directly.
  op("meterenable", [this] { meterenable(); });
  op("meterdisable", [this] { meterdisable(); });
}

// Publishes this instance for the writer of the needle targets; before start runs, rmp doesn't
// point here.
void RPMMeterScript::start() { rmp = this; }
void RPMMeterScript::meterenable() { driving::set_active(Meter.get(), true); }
void RPMMeterScript::meterdisable() { driving::set_active(Meter.get(), false); }

void RPMMeterScript::update() {
  myscript* ms = myscript::myscript_ref.get();
  if (!ms) return;  // a display without its controls: nothing to show
  if (needle && written(rpmvalue)) needle->set_local_rotation(rpmvalue);
  // Closing 3% of the gap each frame leaves about half of it after 23 frames. An unwritten target
  // is skipped, so the needle keeps its pose.
  if (boostneedle && written(boostvalue))
    boostneedle->set_local_rotation(plat::nlerp(boostneedle->local_rotation(), boostvalue, kBoostEase));
  // Accelerator only: braking and reverse show nothing.
  nitrovalue = ms->SteerRat > 0 ? ms->SteerRat : 0;
  driving::set_fill(Fillbar.get(), nitrovalue);
  // Half a pedal gives -117.5 degrees.
  if (Nitroneedle) Nitroneedle->set_local_rotation(plat::Quat::euler(0, 0, kAcceleratorSweep * nitrovalue));
}

// --- pedal tilt --------------------------------------------------------------------------------

Accel_Brake_effect::Accel_Brake_effect() {
  op("AnimDown", [this] { AnimDown(); });
  op("AnimUp", [this] { AnimUp(); });
}

void Accel_Brake_effect::update() {
  if (GoDown) {
    // The test comes before the step, so 40 still passes and the tilt ends at 44, eleven frames
    // after starting from 0.
    if (addval >= 0 && addval <= 40) addval += 4;
  } else if (addval > 0) {
    addval = std::max(0.0f, addval - 4);
  }
  object().set_local_euler(forleftright ? plat::Vec3{0, addval, 0} : plat::Vec3{addval, 0, 0});
}

// --- rolling numbers ---------------------------------------------------------------------------

int Calculation_Effect::next_int(int lo, int hi) {
  // A xorshift step: the state must never be zero, or it would stay zero. The fixed seed is not
  // zero, and these steps never turn a nonzero state into zero.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // hi must be greater than lo, or the remainder would divide by zero or use a wrapped span. For 1
  // and 20 the remainder is 0 to 18, so the result is 1 to 19.
  return lo + static_cast<int>(rng_ % static_cast<uint32_t>(hi - lo));
}

void Calculation_Effect::start() {
  if (plat::Object* count = find_with_tag("Count")) driving::set_sound_enabled(count, true);
}

void Calculation_Effect::update() {
  for (std::size_t i = 0; i < Alltexts.size(); ++i) {
    if (i % 2 == 0) {
      // The even labels share one running sum, so within a frame each later one shows a higher
      // number than the one before; the odd labels do the same with theirs.
      randomcal += static_cast<float>(next_int(1, 20));
      driving::set_text(Alltexts[i].get(), plat::float_to_text(randomcal));
    } else {
      randomcal2 += static_cast<float>(next_int(1, 5));
      driving::set_text(Alltexts[i].get(), plat::float_to_text(randomcal2));
    }
  }
}

// --- car-side pieces -----------------------------------------------------------------------------

void TireScriptLeft::update() {
  const plat::Quat q = object().local_rotation();
  char line[96];
  std::snprintf(line, sizeof line, "(%.1f, %.1f, %.1f, %.1f)", q.x, q.y, q.z, q.w);
  plat::log_info(line);
  auto* s = slider ? slider->get<plat::ui::Slider>() : nullptr;
  // A missing slider object or widget counts as 0.
  const float value = s ? s->value() : 0.0f;
  // The angles are radians here: the dial was built that way, and its look depends on it.
  const plat::Vec3 radians{q.x, 180.0f, value / 57.0f * 18.0f};
  object().set_local_euler(radians * plat::kRad2Deg);
}

void Placement_Wheel::update() {
  plat::Object* twin = _Gob.get();
  if (!twin) return;
  const plat::Vec3 p = object().local_position();
  // Mirroring flips local x, so 0.7 becomes -0.7. This is only a mirror if both parents have their
  // x origin on the car's centre line.
  twin->set_local_position({-p.x, p.y, p.z});
  const plat::Vec3 e = object().euler();
  twin->set_euler({e.x, 0, e.z});
}

RotatableGuiItem::Placement RotatableGuiItem::layout(int screen_width, int screen_height) const {
  // Sizes below 1 are raised to 1, which keeps the scale above zero.
  const float w = static_cast<float>(std::max(1, screen_width)), h = static_cast<float>(std::max(1, screen_height));
  // The smaller ratio keeps the item's proportions: 1920 by 1080 gives min(4, 3.375) = 3.375.
  const float scale = std::min(w / 480.0f, h / 320.0f);
  plat::Vec2 at, align;  // the anchor on the screen, and which point of the item sits on it
  switch (anchor) {
    case Anchor::TopLeft: at = {0, 0}; align = {0, 0}; break;
    case Anchor::TopMiddle: at = {w / 2, 0}; align = {0.5f, 0}; break;
    case Anchor::TopRight: at = {w, 0}; align = {1, 0}; break;
    case Anchor::LeftMiddle: at = {0, h / 2}; align = {0, 0.5f}; break;
    case Anchor::RightMiddle: at = {w, h / 2}; align = {1, 0.5f}; break;
    case Anchor::BottomLeft: at = {0, h}; align = {0, 1}; break;
    case Anchor::BottomMiddle: at = {w / 2, h}; align = {0.5f, 1}; break;
    case Anchor::BottomRight: at = {w, h}; align = {1, 1}; break;
  }
  Placement p;
  p.size = size * scale;
  // The offset isn't flipped for right or bottom anchors, so moving inward from them takes
  // negative values. A 64 by 64 item at BottomRight on 960 by 640 has scale 2 and size 128, so its
  // corner is at (832, 512) and a centred pivot at (896, 576).
  p.top_left = at + offset * scale - plat::Vec2{p.size.x * align.x, p.size.y * align.y};
  p.pivot = p.top_left + plat::Vec2{p.size.x * pivot.x, p.size.y * pivot.y};
  p.angle = angle;
  return p;
}
