// The table reader every content loader uses: what it accepts, and the one message it gives for
// what it does not.
#include <gtest/gtest.h>

#include "engine/data/table.hpp"

namespace {

using plat::data::Node;
using plat::data::Table;

TEST(TableReader, ReadsCheckedValuesThroughFieldPaths) {
  Table t("cars.json");
  ASSERT_TRUE(t.parse(R"({"name": "Kestrel", "body": {"mass": 1250.5, "doors": 2}, "drive": "rear", "on": true,
                          "paint": "#FF8000", "ratios": [3.5, 2.1, 1.4]})"));
  const Node car = t.root().as_entry("car \"Kestrel\"");
  EXPECT_EQ(car.required_text("name"), "Kestrel");
  EXPECT_DOUBLE_EQ(car["body"]["mass"].number(100, 5000), 1250.5);
  EXPECT_EQ(car["body"].whole("doors", 0, 5, 4), 2);
  EXPECT_EQ(car["drive"].choice({"front", "rear", "all"}), 1);
  EXPECT_TRUE(car.flag("on", false));
  EXPECT_EQ(car["paint"].colour(), plat::Color::hex(0xFF8000));
  const auto ratios = car.list("ratios", 1, 8);
  ASSERT_EQ(ratios.size(), 3u);
  EXPECT_EQ(ratios[2].path(), "ratios[2]");
  // Absent members give their fallback without a problem.
  EXPECT_EQ(car.whole("seats", 1, 9, 4), 4);
  EXPECT_FLOAT_EQ(car.real("grip", 0, 3, 1.5f), 1.5f);
  car.refuse_unknown();
  EXPECT_TRUE(t.ok()) << t.error();
}

// Each bad value gives one message naming the file, the entry and the field path, and the first
// problem is the one kept.
TEST(TableReader, RefusesBadValuesWithOneMessageNamingFileEntryAndField) {
  struct Case {
    const char* json;
    void (*read)(const Node&);
    const char* message;
  };
  const Case cases[] = {
      {R"({"body": {"mass": "heavy"}})", [](const Node& n) { n["body"]["mass"].number(1, 9); },
       "cars.json: car 0, field \"body.mass\": expected a number"},
      {R"({"body": {"mass": 12}})", [](const Node& n) { n["body"]["mass"].number(1, 9); },
       "cars.json: car 0, field \"body.mass\": out of range (1 to 9)"},
      {R"({"laps": 2.5})", [](const Node& n) { n.whole("laps", 1, 9, 1); },
       "cars.json: car 0, field \"laps\": expected a whole number"},
      {R"({"laps": 18446744073709551615})", [](const Node& n) { n.whole("laps", 1, 9, 1); },
       "cars.json: car 0, field \"laps\": out of range (1 to 9)"},
      {R"({"drive": "welded"})", [](const Node& n) { n["drive"].choice({"open", "locked"}); },
       "cars.json: car 0, field \"drive\": expected one of \"open\", \"locked\""},
      {R"({})", [](const Node& n) { n.required_text("name"); }, "cars.json: car 0, field \"name\": missing"},
      {R"({"name": ""})", [](const Node& n) { n.required_text("name"); },
       "cars.json: car 0, field \"name\": expected a non-empty text"},
      {R"({"paint": "#12345G"})", [](const Node& n) { n["paint"].colour(); },
       "cars.json: car 0, field \"paint\": expected a colour \"#RRGGBB\""},
      {R"({"gears": [1]})", [](const Node& n) { n.list("gears", 2, 8); },
       "cars.json: car 0, field \"gears\": needs 2 to 8 entries, has 1"},
      {R"({"gears": [1, "x"]})", [](const Node& n) { for (const Node& g : n.list("gears")) g.number(0, 9); },
       "cars.json: car 0, field \"gears[1]\": expected a number"},
      {R"({"body": 3})", [](const Node& n) { n["body"].whole("mass", 0, 9, 0); },
       "cars.json: car 0, field \"body\": expected an object"},
      {R"({"name": "a", "nmae": "b"})", [](const Node& n) { n.required_text("name"), n.refuse_unknown(); },
       "cars.json: car 0, field \"nmae\": unknown field"},
      {R"({"a": "x", "b": "y"})", [](const Node& n) { n["a"].number(0, 1), n["b"].number(0, 1); },
       "cars.json: car 0, field \"a\": expected a number"},
  };
  for (const Case& c : cases) {
    Table t("cars.json");
    ASSERT_TRUE(t.parse(c.json)) << c.json;
    c.read(t.root().as_entry("car 0"));
    EXPECT_FALSE(t.ok()) << c.json;
    EXPECT_EQ(t.error(), c.message) << c.json;
  }
}

// Text that is not JSON, numbers beyond double range included, is an answer, never a throw: the
// browser build cannot catch one.
TEST(TableReader, TextThatIsNotJsonGetsItsLineAndColumn) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"a\": 1,\n \"b\": }", "tracks/rome.json: the file: not valid JSON (line 2, column 7: syntax error"},
      {"{\"points\": [[1e400, 0]]}", "tracks/rome.json: the file: not valid JSON (line 1, column 14: number overflow"},
      {"", "tracks/rome.json: the file: not valid JSON (line 1, column 1:"},
  };
  for (const auto& c : cases) {
    Table t("tracks/rome.json");
    EXPECT_FALSE(t.parse(c.text));
    EXPECT_EQ(t.error().rfind(c.message, 0), 0u) << t.error();
    EXPECT_FALSE(t.root().present());
  }
  EXPECT_EQ(plat::data::json_syntax_error("[1, 2]"), "");
}

// A settings struct read through its field list: what the table names replaces the default, what
// it leaves out keeps it, the members count as read, and the first bad field is the one reported.
TEST(TableReader, FieldListsReadASettingsStructOverItsDefaults) {
  struct Spring {
    float travel = 0.2f;
    float rate = 30000.0f;
    bool soft = false;
  };
  auto read = [](const char* text, Spring& s) {
    Table t("cars.json");
    EXPECT_TRUE(t.parse(text));
    const Node n = t.root().as_entry("car \"K\"");
    plat::data::read_fields(n, s, {{"travel", &Spring::travel, 0.03f, 1.0f},
                                   {"rate", &Spring::rate, 1000.0f, 100000.0f},
                                   {.key = "soft", .flag = &Spring::soft}});
    n.refuse_unknown();
    return t.error();
  };
  Spring s;
  EXPECT_EQ(read(R"({"rate": 42000, "soft": true})", s), "");
  EXPECT_FLOAT_EQ(s.travel, 0.2f);
  EXPECT_FLOAT_EQ(s.rate, 42000.0f);
  EXPECT_TRUE(s.soft);
  Spring bad;
  const std::string error = read(R"({"travel": 3, "rate": "stiff"})", bad);
  EXPECT_NE(error.find("car \"K\", field \"travel\""), std::string::npos) << error;
  EXPECT_FLOAT_EQ(bad.rate, 30000.0f) << "nothing read past the first problem";
}

}  // namespace
