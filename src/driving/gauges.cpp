/*
 * Moves the driving display once per frame: the meter takes needle rotations written from outside
 * and a ratio from myscript, the pedal buttons ramp a tilt from their held flag, and the results
 * labels run up random totals. The named ops switch the meter and set that flag.
 */
#include "driving/gauges.hpp"

#include "driving/links.hpp"
#include "driving/myscript.hpp"

RPMMeterScript::RPMMeterScript() {
  op("meterenable", [this] { meterenable(); });
  op("meterdisable", [this] { meterdisable(); });
}

void RPMMeterScript::start() { rmp = this; }
void RPMMeterScript::meterenable() { driving::set_active(Meter.get(), true); }
void RPMMeterScript::meterdisable() { driving::set_active(Meter.get(), false); }

void RPMMeterScript::update() {
  myscript* ms = myscript::myscript_ref.get();
  if (!ms) return;
  // Until a sound component writes them the targets are all-zero (not rotations): leave the needles.
  if (needle && rpmvalue.w * rpmvalue.w + rpmvalue.z * rpmvalue.z > 0) needle->set_local_rotation(rpmvalue);
  if (boostneedle && boostvalue.w * boostvalue.w + boostvalue.z * boostvalue.z > 0)
    boostneedle->set_local_rotation(plat::nlerp(boostneedle->local_rotation(), boostvalue, 0.03f));
  // A negative SteerRat shows as zero; 0.5 half fills the bar and turns the needle to -117.5
  // degrees.
  nitrovalue = ms->SteerRat > 0 ? ms->SteerRat : 0;
  driving::set_fill(Fillbar.get(), nitrovalue);
  if (Nitroneedle) Nitroneedle->set_local_rotation(plat::Quat::euler(0, 0, -235.0f * nitrovalue));
}

Accel_Brake_effect::Accel_Brake_effect() {
  op("AnimDown", [this] { AnimDown(); });
  op("AnimUp", [this] { AnimUp(); });
}

void Accel_Brake_effect::update() {
  if (GoDown) {
    // The check comes before the step, so a held tilt settles at 44, not 40; release takes off 4 a
    // frame, 11 frames back to zero.
    if (addval >= 0 && addval <= 40) addval += 4;
  } else if (addval > 0) {
    addval = std::max(0.0f, addval - 4);
  }
  object().set_local_euler(forleftright ? plat::Vec3{0, addval, 0} : plat::Vec3{addval, 0, 0});
}

// hi is excluded and must exceed lo: (1, 20) gives 1 to 19.
int Calculation_Effect::next_int(int lo, int hi) {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return lo + static_cast<int>(rng_ % static_cast<uint32_t>(hi - lo));
}

void Calculation_Effect::start() {
  if (plat::Object* count = find_with_tag("Count")) driving::set_sound_enabled(count, true);
}

void Calculation_Effect::update() {
  for (std::size_t i = 0; i < Alltexts.size(); ++i) {
    if (i % 2 == 0) {
      randomcal += static_cast<float>(next_int(1, 20));
      driving::set_text(Alltexts[i].get(), plat::float_to_text(randomcal));
    } else {
      randomcal2 += static_cast<float>(next_int(1, 5));
      driving::set_text(Alltexts[i].get(), plat::float_to_text(randomcal2));
    }
  }
}
