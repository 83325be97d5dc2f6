/*
 * Checks small timed scene components by building a tiny scene for each test and ticking it to
 * just before and just after the expected moment. A test assigns build, calls load to run it as
 * scene "S", then advances by frames or seconds and inspects the objects whose pointers build
 * filled in. Preference values reach the components through the store the fixture provides.
 */
#include <gtest/gtest.h>

#include "game/flow/utilities.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct FlowUtilities : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  // Must be assigned before load, since calling an empty std::function throws. The lambdas capture
  // test locals by reference, so those pointers are null until load has run.
  std::function<void(plat::Engine&)> build;
  void SetUp() override { engine.provide<plat::PrefStore>(&prefs); }
  void load() {
    engine.register_scene("S", [this](plat::Engine& e) { build(e); });
    engine.load_scene_now("S");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.tick(kFrame);
  }
  // Rounds because kFrame, as a float, is slightly more than 1/60: 2.0 / kFrame is about
  // 119.99999, which a plain cast would cut to 119 frames instead of 120.
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }
};

TEST_F(FlowUtilities, DisableFillEmptiesIn143FramesAfterTwoSecondsThenDisablesTheVideoButton) {
  plat::ui::Image* image = nullptr;
  plat::ui::Button* button = nullptr;
  build = [&](plat::Engine& e) {
    auto& canvas = e.create("Canvas");
    canvas.add<plat::ui::Canvas>();
    auto& video = e.create("Video", &canvas);
    button = &video.add<plat::ui::Button>();
    auto& fill = e.create("Fill", &canvas);
    image = &fill.add<plat::ui::Image>();
    image->set_fill_amount(1.0f);
    fill.add<Disable_Fill>().video_btn = &video;
  };
  load();
  seconds(2.0);
  frames(1);  // the delayed Go lands at the end of this frame's work
  int drained = 0;
  // The limit of 1000 ends the loop if the fill never drains; the count check below then fails
  // instead of the test hanging.
  while (image->fill_amount() > 0.0f && drained < 1000) {
    EXPECT_TRUE(button->interactable) << "disabled before the fill was empty";
    frames(1);
    ++drained;
  }
  EXPECT_NEAR(drained, 143, 1);
  EXPECT_FALSE(button->interactable);
}

TEST_F(FlowUtilities, OnCancelSlowlyShowsTheButtonTwoSecondsAfterTheLastEnabling) {
  plat::Object* cancel = nullptr;
  OnCancelSlowly* c = nullptr;
  build = [&](plat::Engine& e) {
    auto& panel = e.create("Panel");
    cancel = &e.create("Cancel", &panel);
    c = &panel.add<OnCancelSlowly>();
    c->cancel_btn = cancel;
  };
  load();
  EXPECT_FALSE(cancel->active_self());
  seconds(1.5);
  c->set_enabled(false);
  c->set_enabled(true);  // starts over
  seconds(1.5);
  // Three seconds have passed since loading but only 1.5 since the second enabling, so a timer
  // left over from the first would already have shown the button.
  EXPECT_FALSE(cancel->active_self());
  seconds(0.6);
  EXPECT_TRUE(cancel->active_self());
}

TEST_F(FlowUtilities, AdjustmentMirrorsTheReferenceAndHidesWhenDisabled) {
  plat::Object *ref = nullptr, *sel = nullptr;
  Adjustment* adj = nullptr;
  build = [&](plat::Engine& e) {
    ref = &e.create("Ref");
    sel = &e.create("Sel");
    adj = &e.create("Adj").add<Adjustment>();
    adj->reference = ref;
    adj->select = sel;
  };
  load();
  frames(1);
  EXPECT_FALSE(sel->active_self());
  ref->set_active(false);
  frames(1);
  EXPECT_TRUE(sel->active_self());
  // The selection is visible at this point and no frame runs before the next check, so disabling
  // itself has to hide it.
  adj->set_enabled(false);
  EXPECT_FALSE(sel->active_self());
}

TEST_F(FlowUtilities, SelfOffHidesAndOffSelfDestroys) {
  plat::Object *a = nullptr, *b = nullptr;
  build = [&](plat::Engine& e) {
    a = &e.create("A");
    a->add<SelfOff>().time_ = 0.5f;
    b = &e.create("B");
    b->add<OffSelf>();
  };
  load();
  // A plain pointer to B would dangle once it is destroyed, so its life is followed through a
  // reference that tests false afterwards. A is only deactivated and can still be read directly.
  plat::ObjRef bref(b);
  seconds(0.6);
  EXPECT_FALSE(a->active_self());
  EXPECT_TRUE(bref);
  seconds(2.5);
  EXPECT_FALSE(bref);
}

TEST_F(FlowUtilities, OnNowEnablesTheProjectorAfterASecond) {
  plat::Projector* p = nullptr;
  build = [&](plat::Engine& e) {
    auto& o = e.create("Neon");
    p = &o.add<plat::Projector>();
    p->set_enabled(false);
    o.add<OnNow>();
  };
  load();
  seconds(0.9);
  EXPECT_FALSE(p->enabled());
  seconds(0.2);
  EXPECT_TRUE(p->enabled());
}

TEST_F(FlowUtilities, CoinLabelsFollowTheStoreWithinAFrame) {
  plat::ui::Label *silver = nullptr, *gold = nullptr;
  build = [&](plat::Engine& e) {
    auto& canvas = e.create("Canvas");
    canvas.add<plat::ui::Canvas>();
    auto& s = e.create("Silver", &canvas);
    silver = &s.add<plat::ui::Label>();
    s.add<MyTotalSilverGoldcoins>();
    auto& g = e.create("Gold", &canvas);
    gold = &g.add<plat::ui::Label>();
    g.add<MyTotalSilverGoldcoins>().SilversCoins = false;
  };
  load();
  prefs.set_int(progress::TCoins, 8000);
  prefs.set_int(progress::TotalGold, 12);
  frames(1);
  EXPECT_EQ(silver->text, "8000");
  EXPECT_EQ(gold->text, "12");
  prefs.set_int(progress::TCoins, 0);
  frames(1);
  EXPECT_EQ(silver->text, "0");
}

}  // namespace
