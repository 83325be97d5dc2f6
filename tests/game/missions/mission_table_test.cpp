/*
 * Feeds JSON text to the mission table parser and checks both the values it reads and the wording
 * of its refusals. A helper wraps one record under test in an otherwise valid table, so a refusal
 * can come only from that record or from the levels passed with it. The last test covers the index
 * check that keeps stored level and car numbers inside their lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/missions/mission_table.hpp"
#include "engine/core/log.hpp"

namespace {

using missions::MissionTable;

// The 99 filler records bring the total to 100, the least the parser accepts, and hold just the
// fields a plain record needs.
std::string table_with(const std::string& first_record, const std::string& levels = R"([{"scene":"India","mission":"m","bonus":"b"}])") {
  std::string recs = "[" + first_record;
  for (int i = 1; i < 100; ++i) recs += R"(,{"timermins":1,"Totallap":1,"currentlap":1})";
  recs += "]";
  return R"({"levels":)" + levels + R"(,"records":)" + recs + "}";
}

// Absent numbers must come out as 0 and absent switches as false, since a record leaves out the
// rules it does not use.
TEST(MissionTable, ReadsFieldsAndKeepsAbsentOnesZero) {
  MissionTable t;
  std::string err;
  ASSERT_TRUE(missions::parse_mission_table(
      table_with(R"({"ContinousmaxDrift":400,"continousDriftcheck":true,"timermins":2,"timersec":0,"Totallap":3,"currentlap":1,"hitallowed":2})"),
      "missions.json", t, err))
      << err;
  EXPECT_FLOAT_EQ(t.records[0].ContinousmaxDrift, 400.0f);
  EXPECT_TRUE(t.records[0].continousDriftcheck);
  EXPECT_EQ(t.records[0].Totallap, 3);
  EXPECT_EQ(t.records[0].hitallowed, 2);
  EXPECT_FALSE(t.records[0].timer);
  EXPECT_FLOAT_EQ(t.records[0].remaintime, 0.0f);
}

TEST(MissionTable, RefusesMalformedTablesNamingEntryAndField) {
  struct Case {
    std::string text;
    std::string expect;
  };
  // Each row has one defect, and its expected text is only a fragment of the message. The last row
  // is written out by hand because table_with() cannot produce a table that is too short.
  const Case cases[] = {
      {"{not json", "not valid JSON"},
      {table_with(R"({"timermins":1,"Totallap":1,"currentlap":1,"Bogus":1})"), "record 0, field \"Bogus\": unknown field"},
      {table_with(R"({"timermins":"two","Totallap":1,"currentlap":1})"), "record 0, field \"timermins\": expected a whole number"},
      {table_with(R"({"timermins":1,"Totallap":1,"currentlap":1,"timer":1})"), "record 0, field \"timer\": expected true or false"},
      {table_with(R"({"timermins":1,"timersec":75,"Totallap":1,"currentlap":1})"), "field \"timersec\": more than 60"},
      {table_with(R"({"timermins":1,"Totallap":0,"currentlap":0})"), "field \"Totallap\""},
      {table_with(R"({"timermins":1,"Totallap":1,"currentlap":1,"remaintime":-4})"), "field \"remaintime\": out of range"},
      {table_with(R"({"timermins":1,"Totallap":1,"currentlap":1})", R"([{"scene":"Mars","mission":"m","bonus":"b"}])"),
       "level 0, field \"scene\": \"Mars\" is not a gameplay scene"},
      {table_with(R"({"timermins":1,"Totallap":1,"currentlap":1})", R"([{"scene":"India","bonus":"b"}])"),
       "level 0, field \"mission\": missing"},
      {R"({"levels":[{"scene":"India","mission":"m","bonus":"b"}],"records":[{"timermins":1,"Totallap":1,"currentlap":1}]})",
       "needs at least 100 records"},
  };
  for (const Case& c : cases) {
    // A fresh table and message for each row keep one refusal from passing for the next.
    MissionTable t;
    std::string err;
    EXPECT_FALSE(missions::parse_mission_table(c.text, "missions.json", t, err)) << c.expect;
    EXPECT_NE(err.find("missions.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err;
  }
}

TEST(MissionTable, StoredIndexOutsideTheListIsClampedAndLogged) {
  plat::Log::get().clear();
  // An index inside the list comes back unchanged and unlogged. 40 of 40 is one past the end and
  // becomes 39.
  EXPECT_EQ(missions::checked_index(3, 40, "level"), 3);
  EXPECT_FALSE(plat::Log::get().contains("outside"));
  EXPECT_EQ(missions::checked_index(40, 40, "level"), 39);
  EXPECT_TRUE(plat::Log::get().contains("stored level index 40 lies outside 0..39"));
  EXPECT_EQ(missions::checked_index(-5, 40, "car"), 0);
  EXPECT_TRUE(plat::Log::get().contains("stored car index -5"));
  // An empty list also gives 0, which is not a valid element, so a caller has to test for
  // emptiness before indexing.
  EXPECT_EQ(missions::checked_index(7, 0, "car"), 0);
}

}  // namespace
