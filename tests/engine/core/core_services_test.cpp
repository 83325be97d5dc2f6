// What used to be shared by the whole process belongs to one engine: its log (and what it has
// said once), its assets, its clips, its live lists, the static instances pointing into it and
// the static flags set under it.
// So a test never sees what an earlier one left behind, in whatever order they run.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/clips.hpp"
#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/camera.hpp"

namespace plat {
namespace {

class Holder : public Component {
 public:
  static inline StaticRef<Holder> instance;
  static inline StaticFlag pressed;
  void awake() override { instance = this; }
};

TEST(EngineServices, EachEngineKeepsItsOwnLogAssetsAndClips) {
  Log::process().clear();
  {
    Engine a;
    EXPECT_EQ(Engine::current(), &a);
    log_warn("written under a");
    Assets::get().make_material("paint");
    Clips::get().add(AudioClip::named("beep", 0.1f));
    EXPECT_TRUE(Log::get().first_time("told"));
    {
      Engine b;  // made while a lives: b is current until it goes
      EXPECT_EQ(Engine::current(), &b);
      EXPECT_FALSE(Log::get().contains("written under a"));
      EXPECT_EQ(Assets::get().find_material("paint"), nullptr);
      EXPECT_EQ(Clips::get().find("beep"), nullptr);
      EXPECT_TRUE(Log::get().first_time("told")) << "said once per engine";
      log_warn("written under b");
    }
    EXPECT_EQ(Engine::current(), &a);
    EXPECT_TRUE(Log::get().contains("written under a"));
    EXPECT_FALSE(Log::get().contains("written under b"));
    EXPECT_NE(Assets::get().find_material("paint"), nullptr);
    EXPECT_NE(Clips::get().find("beep"), nullptr);
    EXPECT_FALSE(Log::get().first_time("told"));
  }
  EXPECT_EQ(Engine::current(), nullptr);
  EXPECT_FALSE(Log::get().contains("written under a")) << "with no engine alive: the process log";
  EXPECT_EQ(Assets::get().find_material("paint"), nullptr);
}

TEST(EngineServices, LiveListsAndStaticInstancesBelongToTheirEngine) {
  Engine a;
  Camera& cam_a = a.create("Camera").add<Camera>();
  a.create("Holder").add<Holder>();
  Holder* held = Holder::instance.get();
  ASSERT_NE(held, nullptr);
  {
    Engine b;
    b.register_scene("Empty", [](Engine&) {});
    EXPECT_TRUE(Camera::all(b).empty());
    b.create("Camera").add<Camera>();
    EXPECT_EQ(Camera::all(b).size(), 1u);
    ASSERT_TRUE(b.load_scene_now("Empty"));
    EXPECT_EQ(Holder::instance.get(), held) << "another engine's scene change leaves it alone";
  }
  EXPECT_EQ(Holder::instance.get(), held) << "so does another engine's teardown";
  ASSERT_EQ(Camera::all(a).size(), 1u);
  EXPECT_EQ(Camera::all(a)[0], &cam_a);
  a.register_scene("Empty", [](Engine&) {});
  Holder::pressed = true;
  ASSERT_TRUE(a.load_scene_now("Empty"));
  EXPECT_EQ(Holder::instance.get(), nullptr) << "its own scene's unload clears it";
  EXPECT_TRUE(Holder::pressed) << "a flag lasts across the scenes of its engine";
}

TEST(EngineServices, AStaticFlagGoesWithItsEngine) {
  {
    Engine a;
    Holder::pressed = true;
    {
      Engine b;
    }
    EXPECT_TRUE(Holder::pressed) << "another engine's teardown leaves it";
  }
  EXPECT_FALSE(Holder::pressed);
}

template <int N>
struct Service {
  int n = N;
};

template <int... N>
void provide_each(Engine& e, std::integer_sequence<int, N...>, std::array<void*, sizeof...(N)>& given, bool odd) {
  ((odd == (N % 2 == 1) ? (e.provide<Service<N>>(static_cast<Service<N>*>(given[N])), 0) : 0), ...);
}

template <int... N>
std::array<void*, sizeof...(N)> answers(const Engine& e, std::integer_sequence<int, N...>) {
  return {static_cast<void*>(e.service<Service<N>>())...};
}

TEST(EngineServices, AnswersFollowEveryProvideAcrossManyTypes) {
  // More types than the engine keeps quick answers for, so some share a place: each is asked
  // twice between changes, and every change must show at the next ask.
  constexpr int kTypes = 70;
  using Seq = std::make_integer_sequence<int, kTypes>;
  std::vector<std::unique_ptr<char>> storage;
  std::array<void*, kTypes> first{}, second{};
  for (int i = 0; i < kTypes; ++i) {
    storage.push_back(std::make_unique<char>());
    first[static_cast<std::size_t>(i)] = storage.back().get();
    storage.push_back(std::make_unique<char>());
    second[static_cast<std::size_t>(i)] = storage.back().get();
  }
  Engine e;
  auto expect = [&](const char* when, auto want) {
    for (int ask = 0; ask < 2; ++ask) {
      const auto got = answers(e, Seq{});
      for (int i = 0; i < kTypes; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], want(i)) << when << ", type " << i;
    }
  };
  expect("none provided", [](int) -> void* { return nullptr; });
  provide_each(e, Seq{}, first, false);
  expect("the even ones", [&](int i) -> void* { return i % 2 == 0 ? first[static_cast<std::size_t>(i)] : nullptr; });
  provide_each(e, Seq{}, first, true);
  expect("all", [&](int i) -> void* { return first[static_cast<std::size_t>(i)]; });
  provide_each(e, Seq{}, second, true);
  expect("the odd ones replaced",
         [&](int i) -> void* { return (i % 2 ? second : first)[static_cast<std::size_t>(i)]; });
  e.provide<Service<3>>(nullptr);
  EXPECT_EQ(e.service<Service<3>>(), nullptr) << "withdrawn";
  EXPECT_EQ(e.service<Service<5>>(), second[5]);
}

}  // namespace
}  // namespace plat
