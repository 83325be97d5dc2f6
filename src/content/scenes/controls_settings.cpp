/*
 * Builds the controls screen and the layout editor and runs the components on them. The preference
 * store is the one shared state: a tap or a drag writes a key, and the next update of the rows and
 * the editor reads it back to light buttons and place controls. Two screen switches chain the
 * screens, settings to controls to editor, and each button that leads back undoes the step that
 * led in. Both screens are built hidden, and the buttons reach most components through the op
 * names these register.
 */
#include "content/scenes/controls_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/scenes/control_layout.hpp"
#include "content/scenes/menu_widgets.hpp"
#include "engine/prefs/prefs.hpp"

namespace content {

using namespace widgets;
using plat::Object;
using plat::Vec2;

namespace {

plat::PrefStore* store(plat::Engine& e) { return e.service<plat::PrefStore>(); }

// The caption is looked for as the button's first child, so anything added to a button ahead of it
// would leave the text colour as it was.
void light(Object* b, bool on) {
  if (!b) return;
  if (auto* img = b->get<ui::Image>()) img->color = on ? kPrimary : kButton;
  if (!b->children().empty())
    if (auto* caption = b->children()[0]->get<ui::Label>())
      caption->color = on ? plat::Color::hex(0x101820) : plat::Color::white();
}

}  // namespace

// --- ControlChoice ------------------------------------------------------------------------------

void ControlChoice::choose(int value) {
  // A value with no button is ignored instead of stored. The lighting is left to update, which
  // reads the key back.
  if (auto* p = store(engine()); p && value >= 0 && value < static_cast<int>(buttons.size())) p->set_int(key, value);
}

// A missing key has to be told from a stored 0: for the size, 0 lights SMALL while a missing key
// lights NORMAL through absent = 1. With three buttons a stored 7 is clamped to 2 and a stored -4
// to 0, whereas absent is returned unclamped.
int ControlChoice::current() const {
  const auto* p = engine().service<plat::PrefStore>();
  const int n = static_cast<int>(buttons.size());
  if (!p || n == 0 || !p->has_key(key)) return absent;
  return std::clamp(p->get_int(key), 0, n - 1);  // a hand-edited value still lights one
}

void ControlChoice::update() {
  const int lit = current();
  for (std::size_t i = 0; i < buttons.size(); ++i) light(buttons[i].get(), static_cast<int>(i) == lit);
}

// --- ScreenSwitch ---------------------------------------------------------------------------------

ScreenSwitch::ScreenSwitch() {
  // Open and Close mirror each other, so one component serves both the button leading in and the
  // one leading back. The names are what the builder binds to, and either end may be unset.
  op("Open", [this] {
    if (from) from->set_active(false);
    if (to) to->set_active(true);
  });
  op("Close", [this] {
    if (to) to->set_active(false);
    if (from) from->set_active(true);
  });
}

// --- TiltCalibration ------------------------------------------------------------------------------

TiltCalibration::TiltCalibration() { op("Calibrate", [this] { calibrate(); }); }

void TiltCalibration::say(const char* text) {
  auto* label = caption ? caption->get<ui::Label>() : nullptr;
  if (!label) return;
  // The caption is saved just when no message is up. Otherwise a second press within the 1.5
  // seconds would save the message itself, and the button would keep it for good.
  if (say_for_ <= 0) caption_text_ = label->text;
  label->text = text;
  say_for_ = 1.5f;
}

// Uses the roll from the reader's last update. Without a store or a live sensor the stored neutral
// stays as it was; the result tells whether a new one was written.
bool TiltCalibration::calibrate() {
  auto* p = store(engine());
  if (!p || !tilt_.live()) {
    say("NO TILT SENSOR");
    return false;
  }
  p->set_float(driving::TiltNeutral, tilt_.roll());
  say("STRAIGHT AHEAD SET");
  return true;
}

void TiltCalibration::update() {
  const float dt = engine().time().unscaled_delta_time;
  // The reader needs feeding each frame, since calibrate and the readout below both use it.
  // Unscaled time keeps it and the message timer running even at time scale 0.
  tilt_.update(engine(), dt);
  // The subtraction sits inside the test, so the old caption is put back once, in the frame the
  // timer runs out; after that the first half fails.
  if (say_for_ > 0 && (say_for_ -= dt) <= 0)
    if (auto* l = caption ? caption->get<ui::Label>() : nullptr) l->text = caption_text_;
  auto* label = readout ? readout->get<ui::Label>() : nullptr;
  if (!label) return;
  if (!tilt_.live()) {
    label->text = "No tilt sensor: the steering buttons stand in";
    return;
  }
  const auto* p = engine().service<plat::PrefStore>();
  // Read afresh each frame, so a calibration shows up in the second number right after it is
  // stored. A roll of 12.4 and a neutral of -3 read "Tilt now +12 deg, straight at -3 deg".
  const float neutral = p ? driving::ControlSettings::read(*p).tilt_neutral : 0.0f;
  char buf[96];
  std::snprintf(buf, sizeof buf, "Tilt now %+.0f deg, straight at %+.0f deg", static_cast<double>(tilt_.roll()),
                static_cast<double>(neutral));
  label->text = buf;
}

// --- ControlEditor --------------------------------------------------------------------------------

ControlEditor::ControlEditor() { op("Reset", [this] { reset(); }); }

void ControlEditor::reset() {
  if (auto* p = store(engine())) driving::reset_control_offsets(*p);
}

// Adds one drag step to the stored offset and writes the sum back, so a long drag builds up in the
// store and update moves the control. The index check comes before i is used on the offsets.
void ControlEditor::moved(int i, Vec2 d) {
  auto* p = store(engine());
  if (!p || i < 0 || i >= driving::kControlCount) return;
  const driving::ControlSettings s = driving::ControlSettings::read(*p);
  // Offsets are kept for the right-handed layout and mirror with it.
  const float dx = s.left_handed ? -d.x : d.x;
  // Worked for the left-handed layout: with 10 stored, a drag of 6 to the right gives dx = -6 and
  // stores 4, which the mirroring turns into a move to the right.
  const Vec2 now = s.offsets[static_cast<std::size_t>(i)] + Vec2{dx, d.y};
  p->set_int(driving::control_x(i).view(), static_cast<int32_t>(std::lround(now.x)));
  p->set_int(driving::control_y(i).view(), static_cast<int32_t>(std::lround(now.y)));
}

// Shows or hides each mock control, places it through control_rect and then writes its size.
// Without a store the default settings are used.
void ControlEditor::update() {
  auto* p = store(engine());
  const driving::ControlSettings s = p ? driving::ControlSettings::read(*p) : driving::ControlSettings{};
  for (int i = 0; i < driving::kControlCount; ++i) {
    Object* o = controls[static_cast<std::size_t>(i)].get();
    if (!o) continue;
    const bool strip = static_cast<driving::Control>(i) == driving::Control::slider;
    // This relies on the steering buttons coming first in driving::Control, with steer_right the
    // last of them. The strip is tested before them below.
    const bool steer = i <= static_cast<int>(driving::Control::steer_right);
    // The editor shows what a level will: the strip or the steering buttons, no accelerator
    // when it is held for the player.
    bool on = true;
    // The strip and the buttons exclude each other by preset. The tilt preset keeps the steering
    // buttons, which stand in when there is no sensor.
    if (strip) on = s.preset == driving::Preset::slider;
    else if (steer) on = s.preset != driving::Preset::slider;
    else if (static_cast<driving::Control>(i) == driving::Control::accelerator) on = !s.auto_accel;
    if (o->active_self() != on) o->set_active(on);
    // A hidden control is placed too, so it already sits right when a changed setting shows it.
    auto* rect = o->get<ui::Rect>();
    if (!rect) continue;
    const ui::Canvas* canvas = rect->canvas();
    const ui::Bounds safe = canvas ? canvas->safe_bounds() : ui::Bounds{0, 0, 1920, 1080};
    // Just the safe area's width and height go in, because the result is relative to that area;
    // in_safe_area below has to be set for the anchors to mean the same.
    const ui::RectDef r = control_rect(static_cast<driving::Control>(i), s, {safe.w, safe.h});
    rect->anchor_min = r.anchor_min;
    rect->anchor_max = r.anchor_max;
    rect->pivot = r.pivot;
    rect->size = r.size;
    rect->in_safe_area = true;
    rect->set_position(r.position);
    // Its size as this screen shows it, in the screen's own pixels.
    if (Object* l = size_labels[static_cast<std::size_t>(i)].get())
      if (auto* label = l->get<ui::Label>()) {
        // Measured after the rectangle is filled in, so the label follows a size choice made on
        // this screen.
        const ui::Bounds b = rect->screen_bounds();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.0f x %.0f px", static_cast<double>(b.w), static_cast<double>(b.h));
        label->text = buf;
      }
  }
}

// --- building ---------------------------------------------------------------------------------------

namespace {

constexpr float kRowH = 136;  // 48 CSS px on the smallest landscape phone

// Builds one row and hands back its setting. A button's place in captions is the value it stores,
// so reordering the captions changes what saved values mean. Buttons start at 270 and repeat every
// width + 16: 270, 506 and 742 at the default width.
ControlChoice& choice_row(plat::Engine& e, Object& panel, const std::string& name, float y, const std::string& caption,
                          std::string_view key, int absent, std::initializer_list<const char*> captions,
                          float width = 220) {
  Object& row = node(e, panel, name, at(ui::anchor::top_left, {50, y}, {1300, kRowH}));
  label(e, row, "Label", at(ui::anchor::left, {0, 0}, {260, 60}), caption, 40, false, ui::Align::left);
  auto& setting = row.add<ControlChoice>();
  setting.key = std::string(key);
  setting.absent = absent;
  int i = 0;
  for (const char* c : captions) {
    const float x = 270 + static_cast<float>(i) * (width + 16);
    Object& b = button(e, row, std::string("Choice") + std::to_string(i), at(ui::anchor::left, {x, 0}, {width, kRowH}, {0, 0.5f}),
                       c, kButton, 36);
    const int value = i;
    ui::Button* btn = b.get<ui::Button>();
    // The value is copied because i moves on with the loop, while the setting is the component
    // itself, which sits on the parent row of the button that calls it.
    btn->on_click.add(ui::Binding::function([&setting, value](Object*) { setting.choose(value); }));
    setting.buttons.push_back(&b);
    ++i;
  }
  return setting;
}

}  // namespace

void build_controls_settings(plat::Engine& e, Object& canvas, Object& settings_screen, Object& settings_panel) {
  // --- the controls screen ---------------------------------------------------------------------------
  Object& s = node(e, canvas, "ControlsSettings", fill());
  s.set_active(false);
  panel(e, s, "Dim", fill(), plat::Color(0, 0, 0, 0.5f), 0);
  Object& p = panel(e, s, "Panel", at(ui::anchor::center, {0, 0}, {1400, 1000}));
  label(e, p, "Title", at(ui::anchor::top_left, {50, -30}, {700, 100}), "CONTROLS", 60, true, ui::Align::left);
  Object& done = button(e, p, "OK", at(ui::anchor::top_right, {-40, -20}, {240, kRowH}), "OK", kPrimary, 44);

  // Rows are 156 apart: 136 of height and a gap of 20. A new row has to keep that step to stay
  // clear of its neighbours.
  choice_row(e, p, "Steering", -170, "Steering", driving::ControlPreset, 0, {"BUTTONS", "TILT", "STRIP"});
  choice_row(e, p, "AutoAccel", -326, "Auto gas", driving::AutoAccel, 0, {"OFF", "ON"});
  choice_row(e, p, "Hand", -482, "Layout", driving::LeftHanded, 0, {"RIGHT", "LEFT"});
  choice_row(e, p, "Size", -638, "Size", driving::ControlSize, 1, {"SMALL", "NORMAL", "LARGE"});
  choice_row(e, p, "Tilt", -794, "Tilt", driving::TiltSensitivity, 1, {"LOW", "NORMAL", "HIGH"});
  // Finds the row by the name given just above and dereferences the result unchecked, so the two
  // names must stay the same.
  Object& tilt_row = *p.find_child("Tilt");
  auto& cal = tilt_row.add<TiltCalibration>();
  // The x is the slot after the third choice: 270 + 3 * 236 = 978, where 236 is the default width
  // plus the gap in choice_row. The button ends at 1258, inside the row's 1300.
  Object& cal_btn = button(e, tilt_row, "Calibrate", at(ui::anchor::left, {270 + 3 * 236, 0}, {280, kRowH}, {0, 0.5f}),
                           "CALIBRATE", kButton, 34);
  if (!cal_btn.children().empty()) cal.caption = cal_btn.children()[0];
  on_click(cal_btn, cal, "Calibrate");
  cal.readout = &label(e, p, "TiltReading", at(ui::anchor::bottom_left, {320, 14}, {1040, 50}), "", 34, false,
                       ui::Align::left, kSilver);

  // --- the layout editor ------------------------------------------------------------------------------
  Object& ed = node(e, canvas, "EditControls", fill());
  ed.set_active(false);
  panel(e, ed, "Dim", fill(), plat::Color::hex(0x101820, 0.92f), 0);
  label(e, ed, "Hint", at(ui::anchor::top, {0, -220}, {1400, 60}), "Drag each control where your thumbs want it", 40,
        false, ui::Align::center, kSilver);
  auto& editor = ed.add<ControlEditor>();
  // Both lists are indexed by driving::Control and must follow its order. A control added to the
  // enum needs an entry in each, or its pointer here is null.
  const char* captions[driving::kControlCount] = {"<", ">", "GAS", "BRAKE", "HAND", "< STEER >"};
  const char* names[driving::kControlCount] = {"SteerLeft", "SteerRight", "Accelerator", "Brake", "Handbrake", "SteerStrip"};
  for (int i = 0; i < driving::kControlCount; ++i) {
    // The corner and the 200 by 200 size are placeholders until the editor's update places the
    // control.
    Object& c = node(e, ed, names[i], at(ui::anchor::bottom_left, {0, 0}, {200, 200}));
    c.get<ui::Rect>()->in_safe_area = true;
    auto& img = c.add<ui::Image>();
    img.color = plat::Color::hex(0x2A3440, 0.9f);
    img.corner_radius = kRadius;
    label(e, c, "Caption", fill(), captions[i], 44, true);
    Object& size = label(e, c, "Size", at(ui::anchor::bottom, {0, 6}, {300, 44}), "", 32, false, ui::Align::center, kPrimary);
    editor.size_labels[static_cast<std::size_t>(i)] = &size;
    auto& drag = c.add<ui::DragHandler>();
    drag.threshold = 4;
    ControlEditor* ce = &editor;
    // The handler keeps a pointer to the editor, which sits on the parent of the dragged control,
    // and its own copy of the index.
    drag.on_drag = [ce, i](const ui::PointerEvent& ev) { ce->moved(i, ev.canvas_delta); };
    editor.controls[static_cast<std::size_t>(i)] = &c;
  }
  // The size choice, a reset and the way back, along the top (no control starts there).
  Object& bar = node(e, ed, "Bar", at(ui::anchor::top, {0, -40}, {1760, kRowH}));
  bar.get<ui::Rect>()->in_safe_area = true;
  auto& size_choice = bar.add<ControlChoice>();
  // The same key and the same default as the Size row of the controls screen, so a choice made on
  // either one is lit on both.
  size_choice.key = std::string(driving::ControlSize);
  size_choice.absent = 1;
  const char* sizes[3] = {"SMALL", "NORMAL", "LARGE"};
  for (int i = 0; i < 3; ++i) {
    Object& b = button(e, bar, std::string("Size") + sizes[i], at(ui::anchor::left, {static_cast<float>(i) * 256, 0}, {240, kRowH}, {0, 0.5f}),
                       sizes[i], kButton, 36);
    const int value = i;
    b.get<ui::Button>()->on_click.add(ui::Binding::function([&size_choice, value](Object*) { size_choice.choose(value); }));
    size_choice.buttons.push_back(&b);
  }
  // Right-aligned with its edge 300 in: 260 for the DONE button and a gap of 40. It covers 1220 to
  // 1460 of the bar, well clear of the size buttons, which end at 752.
  Object& reset = button(e, bar, "Reset", at(ui::anchor::right, {-300, 0}, {240, kRowH}, {1, 0.5f}), "RESET", kButton, 36);
  on_click(reset, editor, "Reset");
  Object& back = button(e, bar, "Done", at(ui::anchor::right, {0, 0}, {260, kRowH}, {1, 0.5f}), "DONE", kPrimary, 40);

  // --- the ways in and out -------------------------------------------------------------------------------
  auto& to_controls = s.add<ScreenSwitch>();
  to_controls.from = &settings_screen;
  to_controls.to = &s;
  Object& open = button(e, settings_panel, "Controls", at(ui::anchor::bottom_right, {-60, 40}, {400, kRowH}), "CONTROLS",
                        kButton, 40);
  on_click(open, to_controls, "Open");
  on_click(done, to_controls, "Close");
  auto& to_editor = ed.add<ScreenSwitch>();
  // This switch runs between the controls screen and the editor, so DONE goes back to the controls
  // and not to the settings panel.
  to_editor.from = &s;
  to_editor.to = &ed;
  // The layout row has two choices, which leaves its third slot free: 270 + 2 * 236 = 742, and 400
  // wide ends at 1142.
  Object& edit = button(e, *p.find_child("Hand"), "Edit", at(ui::anchor::left, {270 + 2 * 236, 0}, {400, kRowH}, {0, 0.5f}),
                        "EDIT LAYOUT", kButton, 36);
  on_click(edit, to_editor, "Open");
  on_click(back, to_editor, "Close");
}

}  // namespace content
