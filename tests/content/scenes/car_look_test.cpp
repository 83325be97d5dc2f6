// A car looks the same in the garage and on the track, and the table of looks is checked.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "content/art/car_look.hpp"
#include "content/scenes/showroom_stage.hpp"
#include "engine/render/renderers.hpp"
#include "support/game_rig.hpp"
#include "support/menu_fixture.hpp"

namespace {

using menutest::MenuTest;

// Reads the colour in one material slot of a car body. A missing object, renderer or material
// gives -1 in every channel, outside the 0 to 1 range of a real paint, so a gap on one side shows
// up as a failed comparison and not as a crash. The size is tested before the slot is read.
plat::Color body_colour(plat::Object* body, int slot) {
  if (!body) return plat::Color(-1, -1, -1, -1);
  auto* r = body->get<plat::MeshRenderer>();
  if (!r || r->materials.size() <= static_cast<std::size_t>(slot) || !r->materials[static_cast<std::size_t>(slot)])
    return plat::Color(-1, -1, -1, -1);
  return r->materials[static_cast<std::size_t>(slot)]->color;
}

// Compares red, green and blue but not alpha. The tolerance is far below one step of an 8-bit
// channel, about 0.004.
void expect_same(const plat::Color& a, const plat::Color& b, const std::string& what) {
  EXPECT_NEAR(a.r, b.r, 1e-6f) << what;
  EXPECT_NEAR(a.g, b.g, 1e-6f) << what;
  EXPECT_NEAR(a.b, b.b, 1e-6f) << what;
}

// Buys three cars through the menu's own buttons, notes each one's garage colours, then loads a
// level with that car selected and compares. The colours are copied as values, so they do not
// depend on which engine is running.
TEST_F(MenuTest, ABoughtCarKeepsItsGaragePaintOnTheTrack) {
  open_menu();
  set("TCoins", 10000000);
  // The order must rise: the loop below only taps Next while the shown car's number is lower, so
  // it cannot go back to an earlier car.
  for (int car : {1, 12, 22}) {
    SCOPED_TRACE(car);
    while (cm().presentcarid < car) ASSERT_TRUE(tap("Canvas/MainMenu/Next"));
    // A car already owned has 1 under its key and needs no purchase.
    if (key("Car" + std::to_string(car)) != 1) {
      ASSERT_TRUE(tap("Canvas/MainMenu/Buy"));
    }
    ASSERT_EQ(key("Car" + std::to_string(car)), 1);
    const std::string path = "Cars/Car" + std::to_string(car) + "/Body";
    ASSERT_TRUE(shown(path));
    const plat::Color garage_paint = body_colour(obj(path), plat::kCarPaint);
    const plat::Color garage_accent = body_colour(obj(path), plat::kCarAccent);
    // Materials belong to the engine that made them: ask for the stage's while the garage's runs.
    const std::shared_ptr<plat::Material> stage_shadow = content::stage_shadow_material();

    // A second engine beside the menu's, destroyed at the end of each pass so that the next car
    // starts with a fresh level.
    testing_rig::GameRig level;
    level.quick(1, true, car);
    ASSERT_TRUE(level.load("Rome"));
    plat::Object* body = level.engine.find_path("Car" + std::to_string(car) + "/Body");
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->active_in_hierarchy()) << "the selected car is the one in play";
    expect_same(body_colour(body, plat::kCarPaint), garage_paint, "paint");
    expect_same(body_colour(body, plat::kCarAccent), garage_accent, "accent");
    // The car sits on its soft contact shadow: the stage's own in the garage (dark up to the
    // car's outline, over the reflecting floor), the road's in the level.
    const std::pair<plat::Object*, std::shared_ptr<plat::Material>> shadows[] = {
        {obj("Cars/Car" + std::to_string(car) + "/Shadow"), stage_shadow},
        {level.engine.find_path("Car" + std::to_string(car) + "/Shadow"), plat::car_shadow_material()}};
    for (const auto& [shadow, material] : shadows) {
      ASSERT_NE(shadow, nullptr);
      auto* r = shadow->get<plat::MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(shadow->active_in_hierarchy() && r->enabled() && r->mesh);
      ASSERT_FALSE(r->materials.empty());
      // This compares pointers: it must be the very same material object, not one that merely
      // looks alike.
      EXPECT_EQ(r->materials[0], material);
    }
  }
}

// Compares each pair of cars once, j staying below i, which makes 253 pairs for 23 cars.
TEST(CarLooks, TheShippedTableGivesEveryCarItsOwnPaintAndEnoughShapes) {
  const content::CarLooks& looks = content::car_looks();
  EXPECT_EQ(looks.error, "");
  ASSERT_EQ(looks.cars.size(), 23u);
  std::set<std::string> silhouettes;
  for (std::size_t i = 0; i < looks.cars.size(); ++i) {
    silhouettes.insert(looks.cars[i].shape.silhouette);
    for (std::size_t j = 0; j < i; ++j) {
      const plat::Color a = looks.cars[i].paint, b = looks.cars[j].paint;
      const bool same_shape = looks.cars[i].shape.silhouette == looks.cars[j].shape.silhouette;
      // The sum of the three channel differences, from 0 to 3. Paints 0.1 apart in each channel
      // give 0.3 and pass for one silhouette; 0.08 apart gives 0.24 and fails.
      const float d = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
      // Two cars of one silhouette must at least be told apart by their paint.
      if (same_shape) EXPECT_GT(d, 0.25f) << i << " and " << j;
      else EXPECT_GT(d, 0.0f) << i << " and " << j;
    }
  }
  // The set keeps each silhouette once, so its size is the number of different shapes.
  EXPECT_GE(silhouettes.size(), 8u);
}

// A bad look is reported but does not cost the car: the entry stays in the list with defaults in
// place of what was refused.
TEST(CarLooks, ABadLookNamesTheFileTheCarAndTheFieldAndKeepsTheDefault) {
  struct Case {
    const char* look;
    const char* field;
  };
  // Each look has a single fault: an unknown word, a colour that is not in hex form, a number the
  // field does not take, or a key that does not exist.
  for (const Case& c : {Case{R"({"silhouette": "boat"})", "look.silhouette"}, Case{R"({"paint": "red"})", "look.paint"},
                        Case{R"({"rims": 99})", "look.rims"}, Case{R"({"roof": 2})", "look.roof"},
                        Case{R"({"wing": "sail"})", "look.wing"}, Case{R"({"colour": "#FFFFFF"})", "look.colour"}}) {
    SCOPED_TRACE(c.look);
    const std::string text = std::string(R"({"cars": [{"name": "Kestrel", "archetype": "hatch", "look": )") + c.look + "}]}";
    const content::CarLooks looks = content::parse_car_looks(text, "cars.json");
    EXPECT_NE(looks.error.find("cars.json: car \"Kestrel\": "), std::string::npos) << looks.error;
    EXPECT_NE(looks.error.find(c.field), std::string::npos) << looks.error;
    ASSERT_EQ(looks.cars.size(), 1u);
    // Rims of 99 fall back to 0 and are not cut to the highest allowed value; in the same way
    // "boat" gives way to "hatch".
    EXPECT_EQ(looks.cars[0].shape.rims, 0u);
    EXPECT_EQ(looks.cars[0].shape.silhouette, "hatch");  // the archetype's own
  }
  EXPECT_NE(content::parse_car_looks("{\"cars\": [", "cars.json").error.find("cars.json: is not valid JSON"),
            std::string::npos);
  // A has no look at all, which is no error: its silhouette comes from its archetype. B names its
  // own, and "wedge" wins over "coupe".
  const content::CarLooks fine = content::parse_car_looks(
      R"({"cars": [{"name": "A", "archetype": "muscle"}, {"name": "B", "archetype": "coupe", "look": {"silhouette": "wedge", "rims": 5, "paint": "#102030"}}]})",
      "cars.json");
  EXPECT_EQ(fine.error, "");
  ASSERT_EQ(fine.cars.size(), 2u);
  EXPECT_EQ(fine.cars[0].shape.silhouette, "muscle");
  EXPECT_EQ(fine.cars[1].shape.silhouette, "wedge");
  EXPECT_EQ(fine.cars[1].shape.rims, 5u);
  // The last two hex digits are blue: 0x30 is 48, and 48 / 255 is about 0.188.
  EXPECT_NEAR(fine.cars[1].paint.b, 0x30 / 255.0f, 1e-4f);
}

}  // namespace
