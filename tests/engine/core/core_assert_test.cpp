/*
 * Checks that loading a scene at once from inside engine callbacks is refused: the assertion
 * fires, the call returns false and the current scene stays. RecordAssertions swaps in a handler
 * that notes the broken rule in a shared list, so the tests can count failures and carry on.
 * Loader makes the forbidden call from a chosen place in the frame, and other tests make it from a
 * scene builder and a loaded callback. The last test keeps the default handler and expects the
 * process to die.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assert.hpp"
#include "engine/core/core.hpp"

namespace {

// Shared by the handler and the tests; it is static because the handler captures nothing.
std::vector<std::string>& fired() {
  static std::vector<std::string> f;
  return f;
}

// Records instead of aborting, for the scope of a test.
struct RecordAssertions {
  // Empties the list first, so failures noted by an earlier test are not counted again.
  RecordAssertions() {
    fired().clear();
    previous = plat::set_assert_handler([](const plat::AssertionFailure& f) { fired().push_back(f.rule); });
  }
  // Puts the earlier handler back even when a failed ASSERT leaves the test early.
  ~RecordAssertions() { plat::set_assert_handler(previous); }
  plat::AssertHandler previous;
};

// Loads a scene at once from wherever the test says: the rule the engine asserts.
class Loader : public plat::Component {
 public:
  enum class From { update, fixed_update, scheduled, routine };
  From from = From::update;
  // loaded starts as true, so finding it false later proves that the call was made and refused.
  bool tried = false, loaded = true;
  Loader() {
    op("Load", [this] { attempt(); });
  }
  void start() override {
    if (from == From::scheduled) invoke("Load", 0);
    // The routine waits for the next frame, so the attempt is not made from start itself.
    if (from == From::routine) start_routine(plat::Routine().next_frame().then([this] { attempt(); }));
  }
  void update() override {
    if (from == From::update) attempt();
  }
  void fixed_update() override {
    if (from == From::fixed_update) attempt();
  }
  // update and fixed_update come here repeatedly; the flag keeps it to one attempt, which lets the
  // test expect exactly one failure.
  void attempt() {
    if (tried) return;
    tried = true;
    loaded = engine().load_scene_now("B");
  }
};

TEST(CoreAssert, LoadingASceneAtOnceFromInsideTheFrameIsAnAssertionAndChangesNothing) {
  RecordAssertions record;
  for (Loader::From from : {Loader::From::update, Loader::From::fixed_update, Loader::From::scheduled,
                            Loader::From::routine}) {
    fired().clear();
    plat::Engine e;
    Loader* loader = nullptr;
    e.register_scene("A", [&](plat::Engine& en) {
      loader = &en.create("Loader").add<Loader>();
      // Set right after the component is added and before the first tick, so start already sees
      // the chosen place.
      loader->from = from;
    });
    e.register_scene("B", [](plat::Engine& en) { en.create("InB"); });
    ASSERT_TRUE(e.load_scene_now("A"));
    // Several frames, so that the fixed step, the scheduled call and the routine have all had
    // their turn.
    for (int i = 0; i < 5; ++i) e.tick(1.0f / 60.0f);
    ASSERT_TRUE(loader->tried) << static_cast<int>(from);
    EXPECT_FALSE(loader->loaded);
    ASSERT_EQ(fired().size(), 1u) << static_cast<int>(from);
    EXPECT_NE(fired()[0].find("load_scene"), std::string::npos);
    EXPECT_EQ(e.scene_name(), "A") << "the scene stays as it was";
    EXPECT_NE(e.find("Loader"), nullptr);
  }
}

TEST(CoreAssert, FromABuilderOrALoadedCallbackToo) {
  RecordAssertions record;
  plat::Engine e;
  e.register_scene("B", [](plat::Engine& en) { en.create("InB"); });
  e.register_scene("C", [](plat::Engine& en) { en.create("InC"); });
  e.register_scene("A", [](plat::Engine& en) {
    en.create("InA");
    // Only the inner load is refused; the load of A that is under way still completes.
    EXPECT_FALSE(en.load_scene_now("B"));
  });
  EXPECT_TRUE(e.load_scene_now("A"));
  EXPECT_EQ(fired().size(), 1u);
  EXPECT_EQ(e.scene_name(), "A");
  bool in_callback = false;
  e.on_scene_loaded([&](const std::string& name) {
    // The callback runs for other scenes too, so the name and the flag limit it to one attempt, on
    // loading B. That brings the count from 1 to 2.
    if (name == "B" && !in_callback) {
      in_callback = true;
      EXPECT_FALSE(e.load_scene_now("A"));
    }
  });
  EXPECT_TRUE(e.load_scene_now("B"));
  EXPECT_EQ(fired().size(), 2u);
  EXPECT_EQ(e.scene_name(), "B");
  // The deferred form is the one for callbacks, and outside callbacks loading at once is fine.
  e.load_scene("C");
  // The deferred load is carried out within this tick, and no further failure is recorded.
  e.tick(1.0f / 60.0f);
  EXPECT_EQ(e.scene_name(), "C");
  EXPECT_EQ(fired().size(), 2u);
}

// No RecordAssertions here, so the default handler is in place. The threadsafe style runs the test
// afresh in a child process, and the text is matched against what that child writes to its error
// output.
TEST(CoreAssertDeathTest, TheDefaultHandlerStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        plat::Engine e;
        e.register_scene("B", [](plat::Engine&) {});
        e.register_scene("A", [](plat::Engine& en) { en.load_scene_now("B"); });
        e.load_scene_now("A");
      },
      "load_scene_now is not for callbacks");
}

}  // namespace
