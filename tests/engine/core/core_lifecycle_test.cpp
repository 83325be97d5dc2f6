/*
 * Pins down when the engine calls component hooks and how object handles and component lookups
 * behave as things come and go. Most tests build a scene with Recorder components, which write
 * each hook call into a Journal, then tick the engine and compare the lines or their order.
 * Loading runs awake and enable, while start and the frame hooks wait for a tick. The later tests
 * use a shared call list to follow the order of components within the update pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core.hpp"

using plat::Component;
using plat::Engine;
using plat::Object;

namespace {

// Records every lifecycle call as "name:hook" into a shared journal.
struct Journal {
  std::vector<std::string> lines;
  bool has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
  int count(const std::string& s) const { return static_cast<int>(std::count(lines.begin(), lines.end(), s)); }
  // Gives the first occurrence, or -1 if the line was never recorded. As -1 is below every real
  // position, an order check relies on the earlier line being there.
  int index(const std::string& s) const {
    auto it = std::find(lines.begin(), lines.end(), s);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
};

class Recorder : public Component {
 public:
  // Keeps a reference to the journal, which must outlive the component. The tests declare the
  // journal before the engine for this reason: locals are destroyed in reverse order, so the
  // engine goes first.
  Recorder(Journal& j, std::string name) : j_(j), name_(std::move(name)) {}
  void awake() override { rec("awake"); }
  void on_enable() override { rec("enable"); }
  void start() override { rec("start"); }
  void fixed_update() override { rec("fixed"); }
  void update() override { rec("update"); }
  void late_update() override { rec("late"); }
  void on_disable() override { rec("disable"); }
  void on_destroy() override { rec("destroy"); }

 private:
  void rec(const char* hook) { j_.lines.push_back(name_ + ":" + hook); }
  Journal& j_;
  std::string name_;
};

constexpr float kFrame = 1.0f / 60.0f;

TEST(CoreLifecycle, OrderWithinTheFirstFrames) {
  Journal j;
  Engine e;
  e.register_scene("S", [&](Engine& en) { en.create("a").add<Recorder>(j, "a"); });
  ASSERT_TRUE(e.load_scene_now("S"));
  // Both hooks have run by the time the load returns, before any tick.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:awake", "a:enable"}));
  e.tick(kFrame);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:fixed", "a:update", "a:late"}));
}

TEST(CoreLifecycle, AllCreationsRunBeforeAnyFirstActivation) {
  Journal j;
  Engine e;
  e.register_scene("S", [&](Engine& en) {
    en.create("a").add<Recorder>(j, "a");
    en.create("b").add<Recorder>(j, "b");
  });
  e.load_scene_now("S");
  e.tick(kFrame);
  // If each object were taken through all its hooks in turn, a would start before b was enabled;
  // this rules that out.
  EXPECT_LT(j.index("b:enable"), j.index("a:start"));
  EXPECT_LT(j.index("a:awake"), j.index("b:awake"));  // creation order
}

TEST(CoreLifecycle, DisabledDuringCreationFirstActivatesOnlyOnceEnabled) {
  Journal j;
  Engine e;
  Recorder* r = nullptr;
  e.register_scene("S", [&](Engine& en) {
    r = &en.create("a").add<Recorder>(j, "a");
    // Switched off while the builder is still running, so the component gets awake but neither
    // enable nor start.
    r->set_enabled(false);
  });
  e.load_scene_now("S");
  for (int i = 0; i < 3; ++i) e.tick(kFrame);
  EXPECT_TRUE(j.has("a:awake"));
  EXPECT_FALSE(j.has("a:enable"));
  EXPECT_FALSE(j.has("a:start"));
  EXPECT_FALSE(j.has("a:update"));
  r->set_enabled(true);
  e.tick(kFrame);
  // Off and on again between two ticks. Together with the first switch-on this makes two enables
  // and one disable, while start stays at one.
  r->set_enabled(false);
  r->set_enabled(true);
  e.tick(kFrame);
  EXPECT_EQ(j.count("a:start"), 1);
  EXPECT_EQ(j.count("a:enable"), 2);
  EXPECT_EQ(j.count("a:disable"), 1);
  EXPECT_LT(j.index("a:enable"), j.index("a:start"));
}

TEST(CoreLifecycle, InactiveObjectCreatesItsComponentsWhenFirstActivated) {
  Journal j;
  Engine e;
  Object* child = nullptr;
  e.register_scene("S", [&](Engine& en) {
    auto& root = en.create("root");
    child = &en.create("child", &root);
    child->add<Recorder>(j, "c");
    // Made inactive before the builder ends, so even awake is held back, unlike for a component
    // that is merely disabled.
    child->set_active(false);
  });
  e.load_scene_now("S");
  e.tick(kFrame);
  EXPECT_TRUE(j.lines.empty());
  child->set_active(true);
  // Both hooks run inside set_active; no tick is needed.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"c:awake", "c:enable"}));
  e.tick(kFrame);
  EXPECT_TRUE(j.has("c:start"));
  // Deactivating the parent disables the child's components; they stay created.
  child->parent()->set_active(false);
  EXPECT_TRUE(j.has("c:disable"));
  // Coming back through the parent enables the component a second time but does not wake it again.
  child->parent()->set_active(true);
  EXPECT_EQ(j.count("c:awake"), 1);
  EXPECT_EQ(j.count("c:enable"), 2);
}

TEST(CoreLifecycle, ComponentAddedAtRunTimeIsCreatedAtOnceAndRunsNextFrame) {
  Journal j;
  Engine e;
  struct Adder : Component {
    Journal* j;
    bool done = false;
    void update() override {
      if (done) return;
      // Set before the add, so later frames do not add another recorder.
      done = true;
      object().add<Recorder>(*j, "late");
      j->lines.push_back("added");
    }
  };
  e.register_scene("S", [&](Engine& en) { en.create("a").add<Adder>().j = &j; });
  e.load_scene_now("S");
  e.tick(kFrame);
  // The new component's awake and enable run inside add, before the line pushed after it. It gets
  // no start or update in this frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"late:awake", "late:enable", "added"}));
  e.tick(kFrame);
  // The first frame left three lines, 0 to 2, so start is the very first thing recorded in the
  // second.
  EXPECT_EQ(j.index("late:start"), 3);
  EXPECT_TRUE(j.has("late:update"));
}

TEST(CoreLifecycle, DestructionRequestedInsideACallbackWaitsForTheFrameEnd) {
  Journal j;
  Engine e;
  struct Killer : Component {
    plat::ObjRef victim;
    void update() override {
      // The reference turns false once the victim is gone, so no later update would reach a dead
      // object.
      if (victim) victim->destroy();
    }
  };
  Object* b = nullptr;
  e.register_scene("S", [&](Engine& en) {
    en.create("a").add<Killer>();
    b = &en.create("b");
    b->add<Recorder>(j, "b");
    en.find("a");
  });
  e.load_scene_now("S");
  // Taken before the tick because the raw pointer b must not be used after the object is freed.
  plat::ObjRef bref(b);
  // Set after loading, because b does not exist yet when the builder creates a.
  e.find_path("a")->get<Killer>()->victim = b;
  e.tick(kFrame);
  // b was asked to die during a's update but still had its own update and late work this frame.
  EXPECT_TRUE(j.has("b:update"));
  EXPECT_TRUE(j.has("b:late"));
  EXPECT_EQ(j.lines.back(), "b:destroy");
  EXPECT_FALSE(bref);
  EXPECT_EQ(e.find("b"), nullptr);
}

TEST(CoreLifecycle, DestroyingAComponentLeavesItsObject) {
  Journal j;
  Engine e;
  Recorder* r = nullptr;
  e.register_scene("S", [&](Engine& en) { r = &en.create("a").add<Recorder>(j, "a"); });
  e.load_scene_now("S");
  plat::Ref<Recorder> ref(r);
  e.tick(kFrame);
  // Called between ticks: the handle empties at once, but on_destroy is only counted after the
  // next tick. From here on r must not be followed.
  e.destroy(*r);
  EXPECT_FALSE(ref);  // already unreachable, freed at the frame end
  e.tick(kFrame);
  EXPECT_EQ(j.count("a:destroy"), 1);
  ASSERT_NE(e.find("a"), nullptr);
  EXPECT_EQ(e.find("a")->get<Recorder>(), nullptr);
}

TEST(CoreLifecycle, StaleHandlesResolveToNothingAfterTheSlotIsReused) {
  Engine e;
  Object& a = e.create("a");
  plat::ObjRef ra(&a);
  a.destroy();
  // Frees the destroyed object, so the next one created can take its slot. The old handle must
  // stay empty even then and not lead to b.
  e.tick(kFrame);
  Object& b = e.create("b");
  EXPECT_FALSE(ra);
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(plat::ObjRef(&b).get(), &b);
}

}  // namespace

namespace {

// Shared by Ticker and Spawner, which are added without arguments and so have no journal of their
// own. The test clears it before each frame it checks.
std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

class Quiet : public plat::Component {};  // overrides no frame hook
class Ticker : public plat::Component {
 public:
  std::string name;
  plat::Component* toggle = nullptr;  // switched off and on again from this one's update
  void update() override {
    calls().push_back(name);
    if (toggle) {
      toggle->set_enabled(false);
      toggle->set_enabled(true);
    }
  }
};
class Spawner : public plat::Component {
 public:
  bool spawned = false;
  void update() override {
    calls().push_back("spawner");
    if (!spawned) {
      spawned = true;
      // The name is set only after add returns, which works because the new component does not run
      // in the current pass.
      auto& t = object().add<Ticker>();
      t.name = "late";
    }
  }
};

}  // namespace

TEST(CoreLifecycle, FramePassesCallOnlyTheirHooksAndKeepTheOrderThroughChangesDuringAPass) {
  // Checked at compile time: the hook mask comes from the type alone, with no bits for Quiet and
  // just the update bit for Ticker.
  static_assert(plat::hooks::of<Quiet>() == 0);
  static_assert(plat::hooks::of<Ticker>() == plat::hooks::kUpdate);
  calls().clear();
  plat::Engine e;
  Ticker *a = nullptr, *b = nullptr, *c = nullptr;
  e.register_scene("S", [&](plat::Engine& en) {
    plat::Object& o = en.create("o");
    o.add<Quiet>();
    a = &o.add<Ticker>();
    b = &o.add<Ticker>();
    c = &o.add<Ticker>();
    o.add<Spawner>();
  });
  e.load_scene_now("S");
  a->name = "a";
  b->name = "b";
  c->name = "c";
  a->toggle = c;  // c leaves and rejoins during the pass: it still runs this pass, then moves behind
  e.tick(1.0f / 60.0f);
  EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "c", "spawner"})) << "a component added mid-pass waits";
  calls().clear();
  a->toggle = nullptr;
  e.tick(1.0f / 60.0f);
  // c rejoined the list during the last frame while spawner was already in it, so it now runs
  // after spawner. The late ticker was added after that and comes last.
  EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "spawner", "c", "late"}));
  calls().clear();
  b->set_enabled(false);
  e.tick(1.0f / 60.0f);
  // Switching b off only takes it out; the others keep their order.
  EXPECT_EQ(calls(), (std::vector<std::string>{"a", "spawner", "c", "late"}));
}

TEST(CoreLifecycle, ComponentLookupsFollowAddingAndDestroying) {
  // get<T>() remembers its answers per object; every change to the components must show at once.
  plat::Engine e;
  plat::Object& o = e.create("o");
  EXPECT_EQ(o.get<Ticker>(), nullptr);
  EXPECT_EQ(o.get<Ticker>(), nullptr) << "a remembered miss";
  Ticker& first = o.add<Ticker>();
  EXPECT_EQ(o.get<Ticker>(), &first) << "an added component is found after a miss";
  // Asked for by the base type as well, so a remembered answer for that type also exists when
  // first is destroyed.
  EXPECT_EQ(o.get<plat::Component>(), &first) << "by a base type too";
  Ticker& second = o.add<Ticker>();
  EXPECT_EQ(o.get<Ticker>(), &first) << "the first in order";
  // Only addresses are compared after this; first itself is no longer used.
  e.destroy(first);
  EXPECT_EQ(o.get<Ticker>(), &second) << "one marked for destruction is no longer found";
  e.tick(1.0f / 60.0f);
  EXPECT_EQ(o.get<Ticker>(), &second);
  // This miss is asked for on purpose before the add, so the next lookup shows that adding
  // replaces it.
  EXPECT_EQ(o.get<Quiet>(), nullptr);
  Quiet& q = o.add<Quiet>();
  EXPECT_EQ(o.get<Quiet>(), &q);
  // second was added before q, so it is the first component of any type now that the original
  // first is gone.
  EXPECT_EQ(o.get<plat::Component>(), &second);
}
