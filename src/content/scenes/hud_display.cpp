#include "content/scenes/hud_display.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/ui/ui.hpp"

namespace content {

namespace {

plat::ui::Label* label_of(plat::Object* o) { return o ? o->get<plat::ui::Label>() : nullptr; }

// Empty text and text made only of spaces both count as blank.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// An ad on screen: its overlay is up.
bool ad_showing(plat::Engine& e) {
  plat::Object* o = e.find_path("AdService/AdOverlay");
  return o && o->active_in_hierarchy();
}

// "$1250" counts as "$" and 1250; texts without a number are shown as they are.
bool split_number(const std::string& s, std::string& prefix, long& value) {
  // The number must end the text: "1/1" is refused because "/1" follows the first digits. A minus
  // sign would land in the prefix, not in the value.
  const auto d = s.find_first_of("0123456789");
  if (d == std::string::npos) return false;
  prefix = s.substr(0, d);
  char* end = nullptr;
  value = std::strtol(s.c_str() + d, &end, 10);
  return end && *end == '\0';
}

}  // namespace

void DriftScoreBox::update() {
  auto* l = label_of(score.get());
  const bool on = l && !blank(l->text);
  // Faded out rather than hidden: the game's components own these objects' active flags.
  const float a = on ? 1.0f : 0.0f;
  for (auto& p : panels) {
    plat::Object* o = p.get();
    if (!o) continue;
    if (auto* img = o->get<plat::ui::Image>()) img->color.a = on ? kPanelAlpha : 0.0f;
    for (plat::Object* ch : o->children())
      if (auto* cl = ch->get<plat::ui::Label>()) cl->color.a = a;
  }
}

namespace {

void images_under(plat::Object* o, std::vector<plat::ui::Image*>& out) {
  if (!o) return;
  if (auto* img = o->get<plat::ui::Image>()) out.push_back(img);
  for (plat::Object* ch : o->children()) images_under(ch, out);
}

}  // namespace

void HideWhileBlank::update() {
  bool blank_now = true;
  for (auto& t : texts) {
    // One visible, non-blank text is enough to keep the box. The work below runs only on a change
    // between shown and hidden.
    plat::Object* o = t.get();
    auto* l = label_of(o);
    if (l && o->active_in_hierarchy() && !blank(l->text)) blank_now = false;
  }
  if (blank_now && !hidden_) {
    std::vector<plat::ui::Image*> imgs;
    images_under(box.get(), imgs);
    switched_off_.clear();
    for (plat::ui::Image* img : imgs) {
      // Images already off are not recorded, so showing the box again does not switch on something
      // that was off before.
      if (!img->enabled()) continue;
      img->set_enabled(false);
      switched_off_.emplace_back(&img->object());
    }
    hidden_ = true;
  } else if (!blank_now && hidden_) {
    for (auto& ref : switched_off_)
      if (plat::Object* o = ref.get())
        if (auto* img = o->get<plat::ui::Image>()) img->set_enabled(true);
    switched_off_.clear();
    hidden_ = false;
  }
}

void ResultsCountUp::show_twins(bool on) {
  for (auto& ref : labels) {
    plat::Object* o = ref.get();
    auto* real = label_of(o);
    plat::Object* twin = o ? o->find_child("Counting") : nullptr;
    if (!real || !twin) continue;
    twin->set_active(on);
    real->color.a = on ? 0.0f : 1.0f;
  }
}

// Forgetting the final values makes the count play again at the next showing, even with equal
// results.
void ResultsCountUp::on_disable() {
  t_ = -1;
  finals_.clear();
  show_twins(false);
}

// A negative t_ means no count is running. The count starts when rolling has stopped and the texts
// differ from those remembered.
void ResultsCountUp::update() {
  auto* roll = rolling.get();
  const bool still_rolling = roll && roll->enabled();
  auto text_of = [&](std::size_t i) -> const std::string& {
    static const std::string kNone;
    auto* l = label_of(labels[i].get());
    return l ? l->text : kNone;
  };
  if (still_rolling) {
    // The rolling digits are the game's own: leave them be.
    if (t_ >= 0) show_twins(false);
    t_ = -1;
    finals_.clear();
    return;
  }
  // Compared where they stand: the texts are copied only when they changed.
  bool same = finals_.size() == labels.size();
  for (std::size_t i = 0; same && i < labels.size(); ++i) same = text_of(i) == finals_[i];
  if (!same) {
    // New final values: count them up as soon as the screen is free.
    finals_.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) finals_.push_back(text_of(i));
    t_ = 0;
    show_twins(true);
  }
  if (t_ < 0) return;
  if (ad_showing(engine())) {
    t_ = 0;  // the count starts when the ad has closed
  } else {
    t_ += engine().time().unscaled_delta_time;
  }
  const float k = std::min(1.0f, t_ / std::max(seconds, 0.01f));
  // Eases out: halfway through, k = 0.5 gives 0.75, so "$1250" reads "$938".
  const float eased = 1 - (1 - k) * (1 - k);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    plat::Object* o = labels[i].get();
    plat::Object* twin = o ? o->find_child("Counting") : nullptr;
    auto* tl = label_of(twin);
    if (!tl) continue;
    std::string prefix;
    long value = 0;
    if (!split_number(finals_[i], prefix, value)) {
      tl->text = finals_[i];
      continue;
    }
    tl->text = prefix + std::to_string(static_cast<long>(std::lround(static_cast<double>(value) * eased)));
  }
  if (k >= 1) {
    show_twins(false);
    // The final values stay remembered, so the finished count does not start over on the next
    // update.
    t_ = -1;
  }
}

void ResultsButtons::update() {
  plat::Object* f = failed_caption.get();
  const bool failed = f && f->active_self();
  auto* s = label_of(silver.get());
  std::string prefix;
  long paid = 0;
  // A silver text that cannot be read as a number does not count as zero, so the button stays.
  const bool nothing_paid = s && split_number(s->text, prefix, paid) && paid == 0;
  std::vector<plat::Object*> shown;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    plat::Object* b = buttons[i].get();
    if (!b) continue;
    bool on = true;
    // Doubling nothing is an ad for nothing.
    if (i == 3 && failed && nothing_paid) on = false;
    if (b->active_self() != on) b->set_active(on);
    if (on) shown.push_back(b);
  }
  const float n = static_cast<float>(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const plat::Vec3 p = shown[i]->local_position();
    // Centres the visible buttons: four stand at -1.5, -0.5, 0.5 and 1.5 steps, three at -1, 0 and
    // 1.
    const float x = (static_cast<float>(i) - (n - 1) * 0.5f) * step;
    if (p.x != x || p.y != y) shown[i]->set_local_position({x, y, p.z});
  }
}

}  // namespace content
