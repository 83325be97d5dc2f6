// The content tables as the game loads them at start-up.
#include <gtest/gtest.h>

#include "content/data/game_data.hpp"

namespace {

using missions::MissionTable;

// An empty error text means that no table complained. The garage must list as many cars as the
// catalogue, and a scene without a track gives null, not some other track.
TEST(GameData, TheShippedTablesAllLoadAndAgree) {
  std::string error;
  const content::GameData& d = content::shipped_game_data(&error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(d.garage.cars.size(), d.cars.cars.size());
  for (const char* scene : missions::kLocations) EXPECT_NE(d.track(scene), nullptr) << scene;
  EXPECT_EQ(d.track("Atlantis"), nullptr);
}

// Checks the shape of the career and not its tuning, so times and targets can change freely while
// each level keeps its texts, one mission and one bonus.
TEST(GameData, TheShippedMissionTableHoldsTheCareerAndEnoughRecords) {
  const MissionTable& t = content::shipped_game_data().missions;
  ASSERT_GE(t.records.size(), 100u);
  ASSERT_GE(t.career_levels(), 40u);
  EXPECT_EQ(t.career_levels() % 5, 0u) << "five levels per map page";
  // The texts are looked up by level number, so a missing one would leave the last levels without
  // a text.
  EXPECT_EQ(t.mission_text.size(), t.career_levels());
  EXPECT_EQ(t.bonus_text.size(), t.career_levels());
  EXPECT_EQ(t.scene_name[0], "India");
  for (std::size_t i = 0; i < t.career_levels(); ++i) {
    const auto& r = t.records[i];
    // The flags are added as numbers: a level with no mission gives 0 and one with two gives 2,
    // and both fail.
    const int kinds = r.continousDriftcheck + r.continousEdgeDriftcheck + r.RealTimeSecondsCheck;
    EXPECT_EQ(kinds, 1) << "level " << i << " has exactly one mission";
    // The same sum over the four kinds of bonus.
    const int bonuses = r.ReachmaxspeedCheck + r.remainseconds + r.SpeedAtFinish + r.maxhitallowed;
    EXPECT_EQ(bonuses, 1) << "level " << i << " has exactly one bonus";
    // The clean-driving comparison runs in every career level: where it is not the bonus, the
    // counter must start above the allowance or the bonus would come free.
    if (!r.maxhitallowed) {
      EXPECT_GT(r.hitcount, static_cast<float>(r.hitallowed)) << "level " << i;
    }
  }
  // Quick play takes its time limit and laps from the first eight records.
  for (int i = 0; i < missions::kLocationCount; ++i) EXPECT_GE(t.records[i].timermins * 60 + t.records[i].timersec, 90);
}

// What issue reports found terminating the game: each must be an answer naming where it is wrong.
TEST(GameData, HostileTablesGetAMessageNotATerminate) {
  // 1e400 is well-formed JSON but too large for a double, so the parser reports an overflow.
  // Column 28 is where that number begins in the text.
  std::string track_error;
  content::TrackDef def;
  EXPECT_FALSE(content::parse_track(R"({"scene": "Rome", "width": 1e400, "points": [[0,0],[1,0],[1,1],[0,1]]})",
                                    "tracks/rome.json", def, track_error));
  EXPECT_NE(track_error.find("tracks/rome.json: the file: not valid JSON (line 1, column 28: number overflow"),
            std::string::npos)
      << track_error;

  // The same overflow on the negative side, through the mission reader, which must word its
  // message the same way.
  MissionTable table;
  std::string mission_error;
  EXPECT_FALSE(missions::parse_mission_table(R"({"records": [{"remaintime": -1e400}], "levels": []})", "missions.json",
                                             table, mission_error));
  EXPECT_NE(mission_error.find("missions.json: the file: not valid JSON"), std::string::npos) << mission_error;

  // A number, an array, an object and null stand where a text belongs. The version is 1 each time,
  // so only the format can cause the refusal, and the array shows that a text wrapped in a list
  // does not count.
  for (const char* format : {R"(7)", R"(["slipangle-garage"])", R"({"a": 1})", R"(null)"}) {
    content::GarageData g;
    std::string garage_error;
    EXPECT_FALSE(content::parse_garage_data(std::string(R"({"format": )") + format + R"(, "version": 1})", "garage.json",
                                            g, garage_error));
    EXPECT_NE(garage_error.find("garage.json: the file: not a version 1 garage table"), std::string::npos)
        << garage_error;
  }
}

// Messages are compared whole, so their wording is pinned: file, section, dotted field, reason.
// All calls share one error string, which shows that each failure replaces the previous message.
TEST(GameData, TheSettingsTableNamesTheFieldThatIsWrong) {
  rewards::GameSettings s;
  std::string error;
  EXPECT_FALSE(rewards::parse_settings(R"({"ads": {"local": {"fill_rate": 3}}})", "settings.json", s, error));
  EXPECT_EQ(error, "settings.json: ads, field \"local.fill_rate\": out of range (0 to 1)");
  // One word away from video_seconds, which is accepted below: a misspelt key is refused, not
  // skipped, so a setting cannot silently keep its default.
  EXPECT_FALSE(rewards::parse_settings(R"({"ads": {"local": {"video_secs": 3}}})", "settings.json", s, error));
  EXPECT_EQ(error, "settings.json: ads, field \"local.video_secs\": unknown field");
  EXPECT_FALSE(rewards::parse_settings(R"({"ads": {"primary": {"app_id": 7}}})", "settings.json", s, error));
  EXPECT_EQ(error, "settings.json: ads, field \"primary.app_id\": expected a text");
  ASSERT_TRUE(rewards::parse_settings(R"({"ads": {"local": {"video_seconds": 2, "seed": 9}}, "store_page": "https://x.example/"})",
                                      "settings.json", s, error))
      << error;
  EXPECT_FLOAT_EQ(s.local.video_seconds, 2);
  EXPECT_EQ(s.local.seed, 9u);
  EXPECT_EQ(s.store_page, "https://x.example/");
}

TEST(GameData, ATrackReadsItsWallsLandmarksAndLook) {
  content::TrackDef def;
  std::string error;
  // The wall ends at 2.5, which shows that wall ends may fall between two track points.
  ASSERT_TRUE(content::parse_track(R"({"scene": "Rome", "width": 12, "points": [[0,0],[100,0],[100,100],[0,100]],
      "walls": [{"from": 0, "to": 2.5, "side": "left"}], "landmarks": [{"kind": "dome", "x": 5, "size": 20}],
      "look": {"road": "#202020", "sky": "dusk"}})",
                                   "tracks/rome.json", def, error))
      << error;
  EXPECT_FLOAT_EQ(def.width, 12);
  ASSERT_EQ(def.walls.size(), 1u);
  EXPECT_TRUE(def.walls[0].left);
  EXPECT_FLOAT_EQ(def.walls[0].to, 2.5f);
  ASSERT_EQ(def.landmarks.size(), 1u);
  EXPECT_EQ(def.landmarks[0].kind, "dome");
  // The text "#202020" and the integer 0x202020 must give the same colour.
  EXPECT_EQ(def.look.road, plat::Color::hex(0x202020));
  EXPECT_EQ(def.look.sky, "dusk");

  // With four points the highest position is 3, so 9 is refused. The wall is named by its index,
  // counted from 0.
  EXPECT_FALSE(content::parse_track(R"({"scene": "Rome", "points": [[0,0],[1,0],[1,1],[0,1]],
      "walls": [{"from": 0, "to": 9, "side": "left"}]})",
                                    "tracks/rome.json", def, error));
  EXPECT_EQ(error, "tracks/rome.json: wall 0, field \"to\": out of range (0 to 3)");
  EXPECT_FALSE(content::parse_track(R"({"scene": "Rome", "points": [[0,0],[1,0],[1,1],[0,1]],
      "walls": [{"from": 0, "to": 1, "side": "up"}]})",
                                    "tracks/rome.json", def, error));
  EXPECT_EQ(error, "tracks/rome.json: wall 0, field \"side\": expected one of \"left\", \"right\"");
}

}  // namespace
