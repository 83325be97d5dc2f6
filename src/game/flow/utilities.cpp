/*
 * Small scene helpers that act after a delay or on each frame. The delayed ones register a handler
 * by name in their constructor and schedule it with invoke, so the two names must agree.
 */
#include "game/flow/utilities.hpp"

#include "engine/prefs/prefs.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"

OnNow::OnNow() { op("Now_", [this] { Now_(); }); }
void OnNow::start() { invoke("Now_", 1.0f); }
void OnNow::Now_() {
  if (auto* p = object().get<plat::Projector>()) p->set_enabled(true);
}

OnCancelSlowly::OnCancelSlowly() { op("OnNow", [this] { OnNow(); }); }
void OnCancelSlowly::on_enable() {
  // Drops a show still pending from an earlier enabling, so the button waits the full two seconds
  // from the latest one.
  cancel_invoke();
  if (cancel_btn) cancel_btn->set_active(false);
  invoke("OnNow", 2.0f);
}
void OnCancelSlowly::OnNow() {
  if (cancel_btn) cancel_btn->set_active(true);
}

SelfOff::SelfOff() { op("Off_", [this] { Off_(); }); }
// An earlier pending hide is left standing: a re-enabled object may hide sooner than time_.
void SelfOff::on_enable() { invoke("Off_", time_); }
void SelfOff::Off_() { object().set_active(false); }

OffSelf::OffSelf() {
  op("Destroy", [this] { object().destroy(); });
}
void OffSelf::on_enable() { invoke("Destroy", 3.0f); }

void Adjustment::update() {
  if (!reference || !select) return;
  const bool hidden = !reference->active_self();
  // Writes only when the state differs, so set_active isn't called on every frame.
  if (select->active_self() != hidden) select->set_active(hidden);
}
void Adjustment::on_disable() {
  // Once disabled, update no longer follows reference, so select is hidden rather than left as it
  // was.
  if (select) select->set_active(false);
}

Disable_Fill::Disable_Fill() { op("Go", [this] { Go(); }); }
void Disable_Fill::start() { invoke("Go", 2.0f); }
void Disable_Fill::Go() { now = true; }
void Disable_Fill::update() {
  if (!now) return;
  auto* image = object().get<plat::ui::Image>();
  if (!image) return;
  // A fixed amount per frame, not per second: the drain is paced by frames.
  image->set_fill_amount(image->fill_amount() - 0.007f);
  // A full fill of 1 reaches zero on about the 143rd frame, some 2.4 seconds at 60 frames per
  // second.
  if (image->fill_amount() <= 0.0f && video_btn) {
    if (auto* b = video_btn->get<plat::ui::Button>()) b->interactable = false;
  }
}

void MyTotalSilverGoldcoins::update() {
  auto* label = object().get<plat::ui::Label>();
  auto* prefs = engine().service<plat::PrefStore>();
  if (!label || !prefs) return;
  const int v = prefs->get_int(SilversCoins ? progress::TCoins : progress::TotalGold);
  label->text = std::to_string(v);
}
