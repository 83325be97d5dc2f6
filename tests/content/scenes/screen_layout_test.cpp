// Every screen of the game, as a phone player meets it, at the sizes players have: a small
// landscape phone (844 x 390), a 4:3 tablet, a 16:9 desktop, and two tall phones (20:9 and
// 19.5:9, with a notch's safe-area insets). On each it checks what makes a screen usable on glass:
//  - every control a finger can reach is at least 48 CSS px both ways on the small phone (a CSS
//    pixel is a screen pixel there: device pixel ratio 1), and no two of them overlap;
//  - nothing is drawn off the screen, and no control or text sits under the notch;
//  - every text fits its box at 12 CSS px or more on the small phone (11 for captions under icons).
// It prints the smallest target and the smallest text it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/scenes/gameplay_scenes.hpp"
#include "content/scenes/menu_scene.hpp"
#include "engine/ads/ad_overlay.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/automation.hpp"
#include "engine/ui/open_address.hpp"
#include "engine/ui/ui.hpp"
#include "game/missions/race.hpp"
#include "game/rewards/ads.hpp"
#include "game/rewards/daily_reward.hpp"
#include "game/rewards/rating.hpp"
#include "game/rewards/settings.hpp"
#include "support/menu_fixture.hpp"

namespace {

struct Size {
  int w, h;
  plat::ui::SafeInsets insets;
};

// The phone the minimums are stated for comes first.
const Size kSizes[] = {
    {844, 390, {.left = 47, .right = 47, .top = 0, .bottom = 21}},
    {1024, 768, {}},
    {1920, 1080, {}},
    {2400, 1080, {.left = 110, .right = 110, .top = 0, .bottom = 40}},
    {2532, 1170, {.left = 141, .right = 141, .top = 0, .bottom = 63}},
};

constexpr float kMinTarget = 48;   // CSS px on the small phone
constexpr float kMinText = 12;     // CSS px on the small phone
constexpr float kMinCaption = 11;  // under an icon

struct Smallest {
  float target = 1e9f, text = 1e9f;
  std::string target_at, text_at;
};

bool is_ancestor(const plat::Object* a, const plat::Object* b) {
  for (const plat::Object* p = b ? b->parent() : nullptr; p; p = p->parent())
    if (p == a) return true;
  return false;
}

bool overlap(const plat::ui::Bounds& a, const plat::ui::Bounds& b) {
  const float ix = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float iy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return ix > 0.5f && iy > 0.5f;
}

bool inside(const plat::ui::Bounds& r, float x0, float y0, float x1, float y1) {
  constexpr float tol = 1.0f;
  return r.x >= x0 - tol && r.y >= y0 - tol && r.x + r.w <= x1 + tol && r.y + r.h <= y1 + tol;
}

// The garage's bench with what the level screens add: a physics world, the safe-area insets,
// the gameplay scenes and the ad objects.
class ScreenLayout : public menutest::MenuTest {
 protected:
  plat::ui::SafeInsets insets;
  plat::PhysicsWorld world{&e};
  std::vector<std::string> faults;
  Smallest smallest;

  void SetUp() override {
    MenuTest::SetUp();
    e.provide<plat::ui::SafeInsets>(&insets);
    content::register_gameplay_scenes(e);
    rewards::ensure_ad_objects(e);
  }
  void TearDown() override {
    e.set_physics(nullptr);
    MenuTest::TearDown();
  }

  // Checks the screen as it stands now at every size.
  void check(const std::string& name) {
    for (const Size& s : kSizes) check_at(name, s);
    screen = {1920, 1080};
    insets = {};
  }

  void check_at(const std::string& name, const Size& s) {
    screen = {s.w, s.h};
    insets = s.insets;
    const bool phone = s.w == kSizes[0].w && s.h == kSizes[0].h;
    const std::string where = name + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
    const std::vector<plat::WidgetReport> all = plat::report_widgets(e);
    std::vector<int> depth_of_hit(all.size(), -1);

    // What the player can see and reach: a touch at the centre lands on the widget itself, or
    // (for text) nothing drawn later covers it.
    auto depth_of = [&](const plat::Object* o) {
      for (const auto& w : all)
        if (w.object == o) return w.depth;
      return -1;
    };
    std::vector<const plat::WidgetReport*> taps;
    for (const auto& w : all) {
      if (!(w.rect.w > 0.5f && w.rect.h > 0.5f)) continue;
      // Wholly off the screen is not drawn (a list's other pages); partly off is a fault.
      if (!overlap(w.rect, {0, 0, static_cast<float>(s.w), static_cast<float>(s.h)})) continue;
      if (!inside(w.rect, 0, 0, static_cast<float>(s.w), static_cast<float>(s.h)))
        faults.push_back(where + ": " + w.path + " reaches off the screen");
      const plat::Vec2 c = w.rect.center();
      if (w.tap) {
        plat::Object* target = ui->press_target_at(c);
        if (target != w.object) continue;  // covered by something on top: not part of this screen
        taps.push_back(&w);
      } else if (w.has_text) {
        const plat::ui::Widget* top = ui->hit(c);
        if (top && &top->object() != w.object && depth_of(&top->object()) > w.depth &&
            !is_ancestor(&top->object(), w.object))
          continue;  // under a panel drawn over it
      } else {
        continue;
      }
      const float l = s.insets.left, b = s.insets.bottom;
      if (!inside(w.rect, l, b, s.w - s.insets.right, s.h - s.insets.top))
        faults.push_back(where + ": " + w.path + " is under the safe-area insets");
      if (w.has_text && phone) {
        const float min = w.caption ? kMinCaption : kMinText;
        if (w.text_px < smallest.text) {
          smallest.text = w.text_px;
          smallest.text_at = where + " " + w.path + " \"" + w.text + "\"";
        }
        if (w.text_px + 0.05f < min) {
          std::ostringstream m;
          m << where << ": " << w.path << " \"" << w.text << "\" drawn at " << w.text_px << " px";
          faults.push_back(m.str());
        }
      }
    }
    for (std::size_t i = 0; i < taps.size(); ++i) {
      const auto& a = *taps[i];
      if (phone) {
        const float m = std::min(a.rect.w, a.rect.h);
        if (m < smallest.target) {
          smallest.target = m;
          std::ostringstream t;
          t << where << " " << a.path << " " << a.rect.w << "x" << a.rect.h;
          smallest.target_at = t.str();
        }
        if (a.rect.w + 0.05f < kMinTarget || a.rect.h + 0.05f < kMinTarget) {
          std::ostringstream m;
          m << where << ": " << a.path << " is " << a.rect.w << "x" << a.rect.h << " px";
          faults.push_back(m.str());
        }
      }
      for (std::size_t j = i + 1; j < taps.size(); ++j) {
        const auto& b = *taps[j];
        if (is_ancestor(a.object, b.object) || is_ancestor(b.object, a.object)) continue;
        if (overlap(a.rect, b.rect)) faults.push_back(where + ": " + a.path + " overlaps " + b.path);
      }
    }
  }

  void report() {
    std::printf("smallest target: %.1f px (%s)\nsmallest text: %.1f px (%s)\n", smallest.target,
                smallest.target_at.c_str(), smallest.text, smallest.text_at.c_str());
    std::string all;
    for (const auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:" << all;
  }
};

TEST_F(ScreenLayout, EveryMenuScreenFitsEveryScreen) {
  prefs.set_int("TCoins", 200000);
  ASSERT_TRUE(e.load_scene_now(content::kMenuScene));
  frame(2);
  ASSERT_TRUE(shown("Canvas/Daily")) << "a first start offers the day's reward";
  check("calendar");
  ASSERT_TRUE(tap("Canvas/Daily/Back"));
  frame(2);
  check("menu");

  ASSERT_TRUE(tap("Canvas/MainMenu/Next"));
  frame(2);
  check("showroom (locked car)");
  ASSERT_TRUE(tap("Canvas/MainMenu/Prev"));

  ASSERT_TRUE(tap("Canvas/MainMenu/Modify"));
  check("modify");
  for (const char* list : {"Neon", "Lights", "Wheels"}) {
    ASSERT_TRUE(tap(std::string("Canvas/CarModify/MainList/") + list)) << list;
    ASSERT_TRUE(tap(std::string("Canvas/CarModify/") + (list[0] == 'N' ? "NeonList" : list[0] == 'L' ? "LightList" : "WheelList") +
                    "/Option3"))
        << list;
    frame(2);
    check(std::string("modify ") + list);
    ASSERT_TRUE(tap("Canvas/CarModify/Back"));  // back to the three lists
  }
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));

  ASSERT_TRUE(tap("Canvas/MainMenu/Outfit"));
  check("outfit");
  for (const char* kind : {"Helmet", "Gloves", "Jersey"}) {
    ASSERT_TRUE(tap(std::string("Canvas/Outfit/Icons/") + kind)) << kind;
    const std::string box = kind[0] == 'H' ? "HelmetBox" : kind[0] == 'G' ? "GloveBox" : "JerseyBox";
    ASSERT_TRUE(tap("Canvas/Outfit/" + box + "/Item2")) << kind;
    frame(2);
    check(std::string("outfit ") + kind);
    ASSERT_TRUE(tap("Canvas/Outfit/Back"));
  }
  if (shown("Canvas/Outfit")) {
    ASSERT_TRUE(tap("Canvas/Outfit/Back"));
  }

  ASSERT_TRUE(tap("Canvas/MainMenu/Settings"));
  check("settings");
  ASSERT_TRUE(tap("Canvas/Settings/Panel/OK"));

  ASSERT_TRUE(tap("Canvas/MainMenu/Career"));
  frame(5);
  check("career map");
  ASSERT_TRUE(tap("Canvas/Career/Back"));

  ASSERT_TRUE(tap("Canvas/MainMenu/QuickPlay"));
  frame(30);
  check("quick play");
  ASSERT_TRUE(tap("Canvas/QuickPlay/Next"));
  frame(60);
  check("quick play page 2");
  ASSERT_TRUE(tap("Canvas/QuickPlay/Back"));

  auto* rate = e.find_path("Canvas/MainMenu/RatePrompt")->get<Rate_popup>();
  ASSERT_NE(rate, nullptr);
  rate->Now_();
  frame(2);
  check("rating");
  ASSERT_TRUE(tap("Canvas/Rate/Panel/Close"));

  ASSERT_TRUE(tap("Canvas/MainMenu/Gift"));
  for (int i = 0; i < 300 && !ads()->showing(); ++i) frame();
  ASSERT_TRUE(ads()->showing().has_value());
  frame(5);
  check("ad overlay");
  report();
}

TEST_F(ScreenLayout, EveryLevelScreenFitsEveryScreen) {
  prefs.set_int("DriftCheck", 1);
  prefs.set_int("SelLevel", 0);
  prefs.set_int("TotalGold", 5);
  e.register_scene("MainMenu", [](plat::Engine& en) { en.create("Menu"); });
  ASSERT_TRUE(e.load_scene_now("India"));
  seconds(1.1f);
  check("level countdown");
  seconds(2.5f);
  check("level");

  ASSERT_TRUE(tap("HUD/Driving/Pause"));
  check("pause");
  ASSERT_TRUE(tap("HUD/PausePanel/Resume"));

  auto* clock = e.find_with_tag("RaceManager")->get<Timer_Script>();
  clock->Minutes = 0;
  clock->Sec_ = 1;
  seconds(1.5f);
  ASSERT_TRUE(shown("HUD/TimeUp"));
  check("time-up offer");
  ASSERT_TRUE(tap("HUD/TimeUp/ContinueGold"));
  clock->Minutes = 0;
  clock->Sec_ = 1;
  seconds(4.0f);
  ASSERT_TRUE(shown("HUD/Results/Failed"));
  check("results failed");

  // A finished run, on a fresh load: the car crosses the line on its last lap.
  ASSERT_TRUE(e.load_scene_now("India"));
  seconds(3.5f);
  plat::Object* car = e.find_with_tag("CAR");
  auto* finish = e.find_path("FinishLine")->get<Level_Cmpt>();
  auto* laps = RaceManager::rm.get();
  ASSERT_TRUE(car && finish && laps);
  laps->CurrentLap = laps->TotalNoOfLaps;
  finish->object().set_active(true);
  frame();
  auto* collider = car->get_in_children<plat::Collider>();
  ASSERT_NE(collider, nullptr);
  finish->on_trigger_enter(*collider);
  ASSERT_TRUE(finish->Once);
  for (int i = 0; i < 600 && !shown("HUD/Results/Completed"); ++i) frame();
  seconds(3.0f);
  if (ads()->showing()) {
    for (int i = 0; i < 300 && !ads()->showing()->finished(); ++i) frame();
    check("interstitial");
    ASSERT_TRUE(tap("AdService/AdOverlay/Close"));
  }
  seconds(4.0f);
  ASSERT_TRUE(shown("HUD/Results/Completed"));
  check("results completed");
  report();
}

}  // namespace
