// A small stage for widget tests: an engine with input, a screen and the UI system, a canvas,
// and helpers that read like what a finger does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui.hpp"

namespace uitest {

using namespace plat;
using namespace plat::ui;

// Counts the handler calls a widget makes, by operation name; "Obj" records the object passed.
class Journal : public Component {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> objects;
  Journal() {
    for (const char* n : {"Down", "Up", "Click", "Change", "Done"}) op(n, [this, n] { calls.emplace_back(n); });
    op("Obj", [this](Object* o) {
      calls.emplace_back("Obj");
      objects.push_back(o ? o->name : "(null)");
    });
  }
  int count(const std::string& n) const { return static_cast<int>(std::count(calls.begin(), calls.end(), n)); }
};

class UiTest : public ::testing::Test {
 protected:
  Engine e;
  Input in;
  Screen screen{1920, 1080};
  std::unique_ptr<UiSystem> ui;
  Object* canvas_obj = nullptr;
  Canvas* canvas = nullptr;
  Journal* journal = nullptr;

  void SetUp() override {
    Log::get().clear();
    e.set_input(&in);
    e.provide<Input>(&in);
    e.provide<Screen>(&screen);
    ui = std::make_unique<UiSystem>(e, in);
    canvas_obj = &e.create("Canvas");
    canvas = &canvas_obj->add<Canvas>();
    journal = &e.create("Journal").add<Journal>();
  }
  void TearDown() override { ui.reset(); }

  // A widget object under `parent` (the canvas when null) with a rectangle.
  Object& widget(const std::string& name, const RectDef& def, Object* parent = nullptr) {
    Object& o = e.create(name, parent ? parent : canvas_obj);
    Rect::add(o, def);
    return o;
  }
  // A button with an image, bound to the journal: press "Down", release "Up", click "Click".
  Button& button(const std::string& name, const RectDef& def, Object* parent = nullptr) {
    Object& o = widget(name, def, parent);
    o.add<Image>();
    Button& b = o.add<Button>();
    b.on_press.add(Binding::call(*journal, "Down"));
    b.on_release.add(Binding::call(*journal, "Up"));
    b.on_click.add(Binding::call(*journal, "Click"));
    return b;
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) e.tick(1.0f / 60.0f);
  }
  void down(int id, Vec2 p) { in.inject_touch(id, TouchPhase::began, p.x, p.y); }
  void move_to(int id, Vec2 p) { in.inject_touch(id, TouchPhase::moved, p.x, p.y); }
  void up(int id, Vec2 p) { in.inject_touch(id, TouchPhase::ended, p.x, p.y); }
  // Down on one frame, up on the next.
  void tap(Vec2 p, int id = 1) {
    down(id, p);
    frame();
    up(id, p);
    frame();
  }
  static Vec2 center_of(const Button& b) { return b.screen_bounds().center(); }
};

}  // namespace uitest
