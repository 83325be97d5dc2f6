// Script lines for the tilt sensor and the gamepad: what parses and what is refused by line.
#include <gtest/gtest.h>

#include "app/script.hpp"

namespace {

TEST(ScriptDevices, TiltAndGamepadLines) {
  auto one = [](const std::string& line) { return plat::parse_script(line); };
  auto t = one(R"({"tilt": -12.5})");
  ASSERT_TRUE(t.ok()) << t.error;
  EXPECT_EQ(t.commands[0].kind, plat::ScriptCommand::Kind::tilt);
  EXPECT_DOUBLE_EQ(t.commands[0].amount, -12.5);
  // A null in place of the value sets the command's off flag, for the tilt and the gamepad alike.
  EXPECT_TRUE(one(R"({"tilt": null})").commands.at(0).off);
  auto g = one(R"({"gamepad": {"axes": [0.5, -1], "buttons": [true, 0, 0.25]}})");
  ASSERT_TRUE(g.ok()) << g.error;
  EXPECT_EQ(g.commands[0].numbers, (std::vector<float>{0.5f, -1.0f}));
  // Buttons are stored as floats: true becomes 1, and a number such as 0.25 passes through as a
  // partial press.
  EXPECT_EQ(g.commands[0].buttons, (std::vector<float>{1.0f, 0.0f, 0.25f}));
  EXPECT_TRUE(one(R"({"gamepad": null})").commands.at(0).off);
  // Both lists may be left out.
  EXPECT_TRUE(one(R"({"gamepad": {}})").ok());

  struct Bad {
    const char* line;
    const char* says;
  };
  // 1000 gets the same message as a word does, so the roll is checked for range as well as type.
  const Bad bad[] = {
      {R"({"tilt": "left"})", "tilt needs a roll"},
      {R"({"tilt": 1000})", "tilt needs a roll"},
      {R"({"gamepad": [1, 2]})", "gamepad needs"},
      {R"({"gamepad": {"axes": [1, 2, 3, 4, 5]}})", "up to 4"},
      {R"({"gamepad": {"buttons": ["a"]}})", "numbers or true/false"},
      {R"({"gamepad": {"sticks": []}})", "unknown field 'sticks'"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    const auto p = plat::parse_script(std::string("{\"wait_frames\": 1}\n") + b.line);
    EXPECT_FALSE(p.ok());
    EXPECT_NE(p.error.find("line 2: "), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(b.says), std::string::npos) << p.error;
  }
}

}  // namespace
