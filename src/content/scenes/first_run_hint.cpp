/*
 * Shows a short driving hint once, as a card of three pages over the driving controls. start
 * decides from the store whether it is due, and update waits, opens the card and then turns the
 * pages by time. The buttons and the timer share Next, and the last page ends in Skip, which
 * closes the card. While the card is up the panel it covers is made transparent, and closing gives
 * that panel its alpha back.
 */
#include "content/scenes/first_run_hint.hpp"

#include <string>

#include "content/theme.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"

namespace content {

namespace {

namespace ui = plat::ui;
using plat::Color;
using plat::Object;
using plat::Vec2;

const Color kCard = Color::hex(0x141E28, 0.96f);
using theme::kAmber;
using theme::kGreen;
using theme::kRed;

// One point serves as both anchors and the pivot, so pos is the offset from the parent's matching
// corner or edge: bottom_right with {-20, 14} leaves 20 to the right and 14 below.
Object& node(plat::Engine& e, const std::string& name, Object& parent, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object& o = e.create(name, &parent);
  ui::Rect::add(o, {.anchor_min = anchor, .anchor_max = anchor, .pivot = anchor, .position = pos, .size = size});
  return o;
}

// A picture's tile: 160 units, some 58 CSS px on the smallest phone, its icon two thirds of it.
Object& tile(plat::Engine& e, Object& parent, const std::string& name, Vec2 pos, const char* icon, Color back,
             Color fore = Color::white()) {
  Object& t = node(e, name, parent, ui::anchor::center, pos, {160, 160});
  auto& img = t.add<ui::Image>();
  img.color = back;
  img.corner_radius = 30;
  img.raycast_target = false;
  Object& i = node(e, "Icon", t, ui::anchor::center, {0, 0}, {112, 112});
  auto& ii = i.add<ui::Image>();
  ii.sprite = icon;
  ii.color = fore;
  ii.raycast_target = false;
  return t;
}

Object& words(plat::Engine& e, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
              const std::string& text, float px, Color c = Color::white(), bool bold = true) {
  Object& o = node(e, name, parent, anchor, pos, size);
  auto& l = o.add<ui::Label>();
  l.text = text;
  l.font_size = px;
  l.bold = bold;
  l.color = c;
  return o;
}

Object& button(plat::Engine& e, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color c) {
  Object& b = node(e, name, parent, anchor, pos, size);
  auto& img = b.add<ui::Image>();
  img.color = c;
  img.corner_radius = 24;
  b.add<ui::Button>();
  return b;
}

}  // namespace

FirstRunHint::FirstRunHint() {
  op("Next", [this] { Next(); });
  op("Skip", [this] { Skip(); });
}

void FirstRunHint::start() {
  const plat::PrefStore* store = engine().service<plat::PrefStore>();
  // Three conditions arm the hint, and DriftHint is the lasting one: update sets it to 1 when the
  // card opens, so a later start finds it set and stays quiet.
  armed_ = store && store->get_int(progress::DriftCheck) == 1 && store->get_int(progress::SelLevel) == 0 &&
           store->get_int(progress::DriftHint) == 0;
  if (Object* p = panel.get()) p->set_active(false);
}

void FirstRunHint::update() {
  // A page_ below zero means the card is not up: either still waiting for show_after or finished.
  if (page_ < 0) {
    if (!armed_ || engine().time().time_since_scene_load() < show_after) return;
    armed_ = false;
    // Marked as seen on opening, not on closing, so leaving the level halfway through does not
    // bring the hint back.
    if (auto* store = engine().service<plat::PrefStore>()) store->set_int(progress::DriftHint, 1);
    if (Object* p = panel.get()) p->set_active(true);
    show_page(0);
    return;
  }
  Object* d = driving.get();
  // An unset driving object counts as shown. While the driving controls are hidden the card hides
  // with them, and the return below also stops the page timer.
  const bool driving_shown = !d || d->active_in_hierarchy();
  if (Object* p = panel.get(); p && p->active_self() != driving_shown) p->set_active(driving_shown);
  if (!driving_shown) return;
  // Called each frame; once something has been recorded in faded_, the call returns at once.
  fade_covered(true);
  t_ += engine().time().unscaled_delta_time;
  if (t_ >= page_seconds) Next();
}

// Fading out walks the whole tree under covered, noting each image's and label's alpha before
// setting it to 0. Fading back writes the noted values. The objects stay active throughout, so
// nothing else about them changes.
void FirstRunHint::fade_covered(bool out) {
  Object* c = covered.get();
  if (out) {
    // A second pass would note the zeros as the alphas to return to, and the panel would stay
    // invisible.
    if (!c || !faded_.empty()) return;
    std::vector<Object*> todo{c};
    while (!todo.empty()) {
      Object* o = todo.back();
      todo.pop_back();
      for (const auto& comp : o->components()) {
        if (auto* img = dynamic_cast<ui::Image*>(comp.get())) {
          faded_.emplace_back(img, img->color.a);
          img->color.a = 0;
        } else if (auto* l = dynamic_cast<ui::Label*>(comp.get())) {
          faded_.emplace_back(l, l->color.a);
          l->color.a = 0;
        }
      }
      for (Object* ch : o->children()) todo.push_back(ch);
    }
    return;
  }
  // Put back as they were; a part the game changed meanwhile keeps its own colour but its alpha.
  if (!c) {
    // With the covered object gone, the plain pointers noted from its tree may no longer be valid,
    // so they are dropped untouched.
    faded_.clear();
    return;
  }
  for (auto& [comp, a] : faded_) {
    if (auto* img = dynamic_cast<ui::Image*>(comp)) img->color.a = a;
    else if (auto* l = dynamic_cast<ui::Label*>(comp)) l->color.a = a;
  }
  // Emptying the list lets a later fade start afresh and makes a repeated restore do nothing.
  faded_.clear();
}

void FirstRunHint::show_page(int p) {
  page_ = p;
  // Restarted here, so a page reached by a tap gets its full page_seconds too.
  t_ = 0;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (Object* o = pages[i].get()) o->set_active(static_cast<int>(i) == p);
  for (std::size_t i = 0; i < dots.size(); ++i)
    if (auto* img = dots[i] ? dots[i]->get<ui::Image>() : nullptr)
      img->color = static_cast<int>(i) == p ? kAmber : Color(1, 1, 1, 0.4f);
  // With three pages the last has p = 2, and 2 + 1 >= 3 changes the caption to DRIVE!.
  if (auto* l = next_caption ? next_caption->get<ui::Label>() : nullptr)
    l->text = p + 1 >= static_cast<int>(pages.size()) ? "DRIVE!" : "NEXT";
}

// Goes from page 0 to 1 to 2 and then closes through Skip. A call while the card is not up does
// nothing.
void FirstRunHint::Next() {
  if (page_ < 0) return;
  if (page_ + 1 < static_cast<int>(pages.size())) {
    show_page(page_ + 1);
    return;
  }
  Skip();
}

// Clearing armed_ along with the page keeps update from opening the card again.
void FirstRunHint::Skip() {
  page_ = -1;
  armed_ = false;
  fade_covered(false);
  if (Object* p = panel.get()) p->set_active(false);
}

FirstRunHint& build_first_run_hint(plat::Engine& e, Object& hud_root, Object& driving, Object& covered) {
  // The component sits on the HUD root and not on the card, since it is what switches the card on
  // and off.
  auto& hint = hud_root.add<FirstRunHint>();
  hint.driving = &driving;
  hint.covered = &covered;
  // A card under the drift score's box, above the steering and left of the handbrake, as wide as
  // that room is on a 16:9 screen (the mission panel it covers fades meanwhile); only its buttons
  // take touches. Pictures and words on the left, the two buttons down the right.
  Object& card = node(e, "FirstRunHint", hud_root, ui::anchor::center, {-340, -5}, {1160, 320});
  auto& img = card.add<ui::Image>();
  img.color = kCard;
  img.corner_radius = 28;
  img.raycast_target = false;
  hint.panel = &card;

  const char* captions[3] = {"Hold the accelerator and steer to drift", "Let go to bank the score", "A crash loses it"};
  for (int p = 0; p < 3; ++p) {
    // A page takes 940 of the card's 1160, which leaves 220 on the right for the two buttons.
    Object& page = node(e, "Page" + std::to_string(p), card, ui::anchor::left, {0, 0}, {940, 320});
    Object& pic = node(e, "Picture", page, ui::anchor::top, {0, -16}, {900, 160});
    if (p == 0) {
      // Offsets are from the picture's centre: this tile covers -330 to -170, the plus -160 to -90
      // and the next tile -80 to 80, so gaps of 10 remain.
      tile(e, pic, "Accelerator", {-250, 0}, "accelerator", Color::hex(0x1E5030));
      words(e, pic, "Plus", ui::anchor::center, {-125, 0}, {70, 100}, "+", 76, kAmber);
      tile(e, pic, "Steer", {0, 0}, "steer_right", Color::hex(0x2A3440));
      words(e, pic, "Gives", ui::anchor::center, {125, 0}, {70, 100}, "=", 76, kAmber);
      tile(e, pic, "Drift", {250, 0}, "car", Color::hex(0x3A2A10), kAmber);
    } else if (p == 1) {
      tile(e, pic, "Lift", {-250, 0}, "accelerator", Color::hex(0x2A3440), Color(1, 1, 1, 0.45f));
      words(e, pic, "Then", ui::anchor::center, {-110, 0}, {100, 100}, "\xE2\x86\x92", 80, kAmber);  // →
      tile(e, pic, "Banked", {30, 0}, "check", Color::hex(0x1E5030), kGreen);
      words(e, pic, "Score", ui::anchor::center, {220, 0}, {200, 100}, "+1250", 60, kGreen);
    } else {
      tile(e, pic, "Car", {-200, 0}, "car", Color::hex(0x2A3440), kAmber);
      tile(e, pic, "Crash", {-20, 0}, "burst", Color::hex(0x501818), kRed);
      words(e, pic, "Score", ui::anchor::center, {190, 0}, {220, 100}, "-1250", 60, kRed);
    }
    // The picture ends 176 below the top (16 + 160), and the caption starts 10 under it.
    Object& caption = words(e, page, "Caption", ui::anchor::top, {0, -186}, {930, 100}, captions[p], 40);
    caption.get<ui::Label>()->wrap = true;
    page.set_active(p == 0);
    hint.pages.emplace_back(&page);
  }
  // Three dots: where in the hint the player is.
  for (int d = 0; d < 3; ++d) {
    // The dots run from 420 to 522, which centres them under the 940-wide page.
    Object& dot = node(e, "Dot" + std::to_string(d), card, ui::anchor::bottom_left, {420.0f + 40 * d, 14}, {22, 22});
    auto& di = dot.add<ui::Image>();
    di.sprite = "dot";
    di.color = Color(1, 1, 1, 0.5f);
    di.raycast_target = false;
    hint.dots.emplace_back(&dot);
  }
  // NEXT reaches 154 up from the bottom and the skip button 154 down from the top, leaving 12 of
  // the card's 320 between them. Both are centred 110 from the right edge.
  Object& next = button(e, card, "Next", ui::anchor::bottom_right, {-20, 14}, {180, 140}, kAmber);
  Object& nl = words(e, next, "Label", ui::anchor::center, {0, 0}, {164, 120}, "NEXT", 40, Color::hex(0x101820));
  nl.get<ui::Label>()->shadow = false;
  hint.next_caption = &nl;
  next.get<ui::Button>()->on_click.add(ui::Binding::call(hint, "Next"));
  Object& skip = button(e, card, "Skip", ui::anchor::top_right, {-40, -14}, {140, 140}, Color::hex(0x2A3440));
  Object& si = node(e, "Icon", skip, ui::anchor::center, {0, 0}, {70, 70});
  auto& sii = si.add<ui::Image>();
  sii.sprite = "close";
  sii.raycast_target = false;
  skip.get<ui::Button>()->on_click.add(ui::Binding::call(hint, "Skip"));
  card.set_active(false);
  return hint;
}

}  // namespace content
