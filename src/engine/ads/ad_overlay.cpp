/*
 * Drives a LocalAds object and presents its current ad as a full-screen card with a countdown, a
 * progress bar and a Close button. install_local_ads puts the component on one persistent object
 * and registers its ads as both the primary and the fallback network. Each update advances the
 * ads, redraws the overlay from their state, then holds or releases the game. on_destroy lifts the
 * hold and withdraws the registrations.
 */
#include "engine/ads/ad_overlay.hpp"

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

namespace {

Object& widget(Engine& e, const char* name, Object& parent, const ui::RectDef& def) {
  Object& o = e.create(name, &parent);
  ui::Rect::add(o, def);
  return o;
}

// Rounds up, so 2.3 s left reads "3" and zero appears only at the end. The small subtraction
// absorbs float error: 2.00005 still reads "2", not "3".
std::string whole_seconds(float s) { return std::to_string(static_cast<int>(std::ceil(s - 1e-4f))); }

}  // namespace

LocalAdRuntime::LocalAdRuntime(LocalAdSettings settings) : ads_(std::make_unique<LocalAds>(std::move(settings))) {
  op("Close", [this] { Close(); });
}

LocalAdRuntime::~LocalAdRuntime() = default;

void LocalAdRuntime::awake() {
  object().set_persistent(true);
  // This component suspends the game itself, so it must keep updating meanwhile; otherwise the
  // countdown would stall and the hold would not be lifted.
  object().runs_while_suspended = true;
  if (!overlay_) build_overlay();
}

void LocalAdRuntime::build_overlay() {
  Engine& e = engine();
  Object& root = e.create("AdOverlay", &object());
  auto& canvas = root.add<ui::Canvas>();
  canvas.scale_mode = ui::Canvas::Scale::fit;
  canvas.sort_order = 10000;  // over every screen of the game
  ui::Rect::add(root, {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_right, .size = {0, 0}});

  Object& back = widget(e, "Backdrop", root,
                        {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_right, .size = {0, 0}});
  back.add<ui::Image>().color = Color(0.02f, 0.03f, 0.04f, 0.94f);

  Object& card = widget(e, "Card", root, {.size = {1100, 560}});
  auto& card_img = card.add<ui::Image>();
  card_img.color = Color::hex(0x101820, 0.8f);
  card_img.corner_radius = 24;

  Object& title = widget(e, "Title", root, {.position = {0, 150}, .size = {1000, 120}});
  auto& tl = title.add<ui::Label>();
  tl.font_size = 88;
  tl.bold = true;
  title_ = &title;

  Object& count = widget(e, "Countdown", root, {.position = {0, 0}, .size = {1000, 90}});
  count.add<ui::Label>().font_size = 56;
  countdown_ = &count;

  Object& bar_back = widget(e, "ProgressBack", root, {.position = {0, -120}, .size = {900, 28}});
  auto& bb = bar_back.add<ui::Image>();
  bb.color = Color(1, 1, 1, 0.15f);
  bb.corner_radius = 14;
  bb.raycast_target = false;
  Object& bar = widget(e, "Progress", root, {.position = {0, -120}, .size = {900, 28}});
  auto& bi = bar.add<ui::Image>();
  bi.color = Color::hex(0xFFB000);
  bi.fill_method = ui::FillMethod::horizontal;
  bi.corner_radius = 14;
  bi.raycast_target = false;
  bi.set_fill_amount(0);
  progress_ = &bar;

  // Top-right, inside the safe area, a full touch target.
  Object& close = widget(e, "Close", root,
                         {.anchor_min = ui::anchor::top_right, .anchor_max = ui::anchor::top_right,
                          .pivot = ui::anchor::top_right, .position = {-48, -48}, .size = {240, 144},
                          .in_safe_area = true});
  auto& ci = close.add<ui::Image>();
  ci.color = Color(1, 1, 1, 0.18f);
  ci.corner_radius = 24;
  auto& btn = close.add<ui::Button>();
  // Bound by name: "Close" must match the op registered in the constructor.
  btn.on_click.add(ui::Binding::call(*this, "Close"));
  Object& cl = widget(e, "Label", close, {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_right,
                                          .size = {0, 0}});
  auto& cll = cl.add<ui::Label>();
  cll.text = "Close";
  cll.font_size = 48;
  cll.bold = true;

  overlay_ = &root;
  // Hidden until refresh_overlay finds an ad showing.
  root.set_active(false);
}

void LocalAdRuntime::Close() { ads_->close(); }

void LocalAdRuntime::update() {
  // The ads advance first, so the overlay and the hold below both follow this frame's state.
  // Unscaled time keeps the countdown independent of the game's time scale.
  ads_->update(engine().time().unscaled_delta_time);
  refresh_overlay();
  hold_game();
}

void LocalAdRuntime::hold_game() {
  // An ad covers the screen either way, but holds the game only if pause_in_background is set.
  // Setting the hold every frame, under one holder key, also releases it once the ad is gone.
  const bool cover = ads_->showing().has_value() && ads_->pause_in_background();
  engine().set_suspended(kSuspendHolder, cover);
}

void LocalAdRuntime::refresh_overlay() {
  Object* root = overlay_.get();
  if (!root) return;
  const auto& s = ads_->showing();
  root->set_active(s.has_value());
  if (!s) return;
  if (auto* l = title_ ? title_->get<ui::Label>() : nullptr) l->text = s->test_mode ? "Test ad" : "Advertisement";
  if (auto* l = countdown_ ? countdown_->get<ui::Label>() : nullptr) {
    if (s->rewarded_video)
      l->text = s->finished() ? "Reward earned" : "Reward in " + whole_seconds(s->seconds_left());
    else
      l->text = s->finished() ? "Ad finished" : "Ad ends in " + whole_seconds(s->seconds_left());
  }
  // An ad of zero length shows a full bar instead of dividing by zero.
  if (auto* img = progress_ ? progress_->get<ui::Image>() : nullptr)
    img->set_fill_amount(s->length > 0 ? s->elapsed / s->length : 1.0f);
}

void LocalAdRuntime::on_destroy() {
  Engine& e = engine();
  e.set_suspended(kSuspendHolder, false);
  // The engine holds plain pointers to ads_, which dies with this component, so they are withdrawn
  // here. The comparison leaves a network that someone else has provided since in place.
  if (e.service<PrimaryAdNetwork>() == ads_.get()) e.provide<PrimaryAdNetwork>(nullptr);
  if (e.service<FallbackAdNetwork>() == ads_.get()) e.provide<FallbackAdNetwork>(nullptr);
}

LocalAdRuntime& install_local_ads(Engine& e, const LocalAdSettings& settings) {
  // A repeated call returns the runtime already installed and ignores the new settings; it also
  // avoids adding a second suspend handler.
  if (Object* o = e.find_path(LocalAdRuntime::kObjectName))
    if (auto* r = o->get<LocalAdRuntime>()) return *r;
  Object& o = e.create(LocalAdRuntime::kObjectName);
  o.set_persistent(true);
  o.runs_while_suspended = true;
  // A suspended game is silent until it resumes.
  e.on_suspend_changed([&e](bool on) { Audio::of(e).set_paused(on); });
  auto& r = o.add<LocalAdRuntime>(settings);
  // Offered at once, so components created in the same scene build find the networks.
  e.provide<PrimaryAdNetwork>(&r.ads());
  e.provide<FallbackAdNetwork>(&r.ads());
  return r;
}

}  // namespace plat
