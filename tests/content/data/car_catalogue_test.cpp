/*
 * Loads the shipped car table, then feeds small tables written inline to the parser to pin how a
 * car takes its values, how a bad entry is reported and how an index outside the table is
 * answered. Parsing returns a catalogue together with an error text, so a test looks at ok()
 * before it reads any car. The inline tables keep most checks independent of the shipped data. The
 * last test also goes through the process-wide log.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "content/data/car_catalogue.hpp"

using namespace plat;

namespace {

TEST(CarCatalogue, ShippedTableLoads) {
  const content::CarCatalogueResult r = content::load_car_catalogue();
  ASSERT_TRUE(r.ok()) << r.error;
  // The count is exact, so adding or removing a shipped car means changing this number too; the
  // archetypes have only a lower bound.
  EXPECT_EQ(r.catalogue.cars.size(), 23u);
  EXPECT_GE(r.catalogue.archetypes.size(), 5u);
  for (const char* a : {"coupe", "hatch", "muscle", "sedan", "supercar"}) {
    bool found = false;
    // The archetypes are searched by name, so their order in the table is free.
    for (const auto& c : r.catalogue.archetypes) found |= c.name == a;
    EXPECT_TRUE(found) << a;
  }
  for (const auto& c : r.catalogue.cars) {
    EXPECT_FALSE(c.name.empty());
    EXPECT_FALSE(c.archetype.empty()) << c.name;
  }
}

TEST(CarCatalogue, CarsInheritTheirArchetypeAndOverrideIt) {
  // A takes everything from "light", while B changes one body value and adds a gearbox: its mass
  // goes from 900 to 950 and the torque scale stays 0.8.
  const std::string text = R"({
    "archetypes": {"light": {"body": {"mass": 900}, "engine": {"torque_scale": 0.8}}},
    "cars": [
      {"name": "A", "archetype": "light"},
      {"name": "B", "archetype": "light", "body": {"mass": 950}, "gearbox": {"ratios": [3, 2, 1.4, 1.1]}}
    ]})";
  const auto r = content::parse_car_catalogue(text);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.catalogue.cars.size(), 2u);
  const CarSettings& a = r.catalogue.cars[0];
  const CarSettings& b = r.catalogue.cars[1];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.archetype, "light");
  EXPECT_FLOAT_EQ(a.body.mass, 900);
  EXPECT_FLOAT_EQ(b.body.mass, 950);
  EXPECT_FLOAT_EQ(b.engine.torque_scale, 0.8f);  // kept from the archetype
  // Neither the archetype nor the car sets this field, so it is compared with a
  // default-constructed BodySettings and not with a number that would go stale.
  EXPECT_FLOAT_EQ(b.body.ride_height, BodySettings{}.ride_height);  // kept from the defaults
  EXPECT_EQ(b.gearbox.ratios.size(), 4u);
  // find() hands out a pointer into the catalogue's own list, so it is compared by address and is
  // good only while r lives.
  EXPECT_EQ(r.catalogue.find("B"), &b);
  EXPECT_EQ(r.catalogue.find("C"), nullptr);
}

TEST(CarCatalogue, MalformedEntriesStopWithTheCarAndTheField) {
  // The archetype is empty, so whatever the parser objects to must come from the car spliced in
  // after it.
  const std::string head = R"({"archetypes": {"base": {}}, "cars": [)";
  // A car is named in quotes, or by its position when it has no name, as in the last case. Several
  // cases are wrong only beside a neighbouring value: launch 800 under idle 900, or a ratio of 3.5
  // after 3, which is reported at index 1.
  struct Case {
    const char* car;
    const char* expect_car;
    const char* expect_field;
  } cases[] = {
      {R"({"name": "Bad", "archetype": "base", "body": {"mass": "heavy"}})", "\"Bad\"", "body.mass"},
      {R"({"name": "Bad", "archetype": "base", "body": {"mass": -5}})", "\"Bad\"", "body.mass"},
      {R"({"name": "Bad", "archetype": "base", "engine": {"idle_rpm": 900, "launch_rpm": 800}})", "\"Bad\"", "engine.launch_rpm"},
      {R"({"name": "Bad", "archetype": "base", "engine": {"torque_curve": [[1000, 100], [900, 150]]}})", "\"Bad\"", "engine.torque_curve[1]"},
      {R"({"name": "Bad", "archetype": "base", "gearbox": {"ratios": [3, 3.5, 1]}})", "\"Bad\"", "gearbox.ratios[1]"},
      {R"({"name": "Bad", "archetype": "base", "front": {"tyre": {"lateral": {"peak_mu": 1.0, "sliding_mu": 1.2}}}})", "\"Bad\"", "front.tyre.lateral.sliding_mu"},
      {R"({"name": "Bad", "archetype": "base", "rear": {"suspension": {"stiffness": 2000}}})", "\"Bad\"", "rear.suspension.stiffness"},
      {R"({"name": "Bad", "archetype": "base", "drivetrain": {"differential": "welded"}})", "\"Bad\"", "drivetrain.differential"},
      {R"({"name": "Bad", "archetype": "base", "steering": {"max_angel": 40}})", "\"Bad\"", "steering.max_angel"},
      {R"({"name": "Bad", "archetype": "nope"})", "\"Bad\"", "archetype"},
      {R"({"archetype": "base"})", "car 0", "name"},
  };
  for (const Case& c : cases) {
    const auto r = content::parse_car_catalogue(head + c.car + "]}", "cars.json");
    ASSERT_FALSE(r.ok()) << c.car;
    EXPECT_NE(r.error.find("cars.json"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.expect_car), std::string::npos) << r.error;
    // The quotes make the match exact: where "body.mass" is expected, a message that names just
    // "mass" fails.
    EXPECT_NE(r.error.find(std::string("\"") + c.expect_field + "\""), std::string::npos) << r.error;
  }
  EXPECT_FALSE(content::parse_car_catalogue("{ not json").ok());
  EXPECT_FALSE(content::parse_car_catalogue(R"({"cars": []})").ok());
  // Each entry is good alone; the second X is refused because the name is taken.
  const auto dup = content::parse_car_catalogue(head + R"({"name": "X", "archetype": "base"}, {"name": "X", "archetype": "base"}]})");
  EXPECT_NE(dup.error.find("\"name\""), std::string::npos) << dup.error;
}

TEST(CarCatalogue, AStoredCarIndexOutOfRangeIsClampedAndLogged) {
  const auto r = content::parse_car_catalogue(R"({"archetypes": {"b": {}}, "cars": [{"name": "A", "archetype": "b"}, {"name": "B", "archetype": "b"}]})");
  ASSERT_TRUE(r.ok());
  // Emptied first, so the line looked for below can only come from these lookups.
  Log::get().clear();
  // With two cars the valid indices are 0 and 1, so 7 ends at the last car and -1 at the first.
  EXPECT_EQ(r.catalogue.car(7).name, "B");
  EXPECT_EQ(r.catalogue.car(-1).name, "A");
  EXPECT_TRUE(Log::get().contains("car index 7"));
}

}  // namespace
