// The one-time rating prompt in the menu.
#include "support/menu_fixture.hpp"
#include "game/progress/keys.hpp"
#include "game/rewards/rating.hpp"

namespace menutest {
namespace {

class RatingTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    set(progress::HighestLevel, 1);  // the prompt waits for a player who has finished a level
  }
};

TEST_F(RatingTest, OfferedOnceOneAndAHalfSecondsAfterTheFirstStart) {
  open_menu();
  // The key is set as soon as the menu opens, before the prompt is visible, so the one offer is
  // used up even if the player leaves early.
  EXPECT_EQ(key(progress::Rate), 1);
  // The two waits, 1.4 s and then 1.6 s in total, close in on the delay from both sides.
  seconds(1.4f);
  EXPECT_FALSE(shown("Canvas/Rate"));
  seconds(0.2f);
  EXPECT_TRUE(shown("Canvas/Rate"));
  ASSERT_TRUE(tap("Canvas/Rate/Panel/Close"));
  EXPECT_FALSE(shown("Canvas/Rate"));
  open_menu();
  // Twice the delay, so a prompt that was merely late would still be caught.
  seconds(3);
  EXPECT_FALSE(shown("Canvas/Rate"));
}

TEST_F(RatingTest, StarsFillUpToTheTappedOneAndHighRatingsOfferTheStorePageOnce) {
  open_menu();
  seconds(1.6f);
  ASSERT_TRUE(shown("Canvas/Rate"));
  auto& stars = *obj("Canvas/Rate/Panel/Stars")->get<Stars_rate>();
  auto filled = [&] {
    int n = 0;
    for (const auto& s : stars.allstars) n += s->active_self() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(tap("Canvas/Rate/Panel/Stars/4"));
  EXPECT_EQ(filled(), 4);
  EXPECT_TRUE(shown("Canvas/Rate/Panel/Stars/Continue"));
  EXPECT_FALSE(shown("Canvas/Rate/Panel/Stars/OkThanks"));
  // A lower rating must empty stars again and swap the buttons: four stars offer Continue, two
  // offer OkThanks.
  ASSERT_TRUE(tap("Canvas/Rate/Panel/Stars/2"));
  EXPECT_EQ(filled(), 2);
  EXPECT_FALSE(shown("Canvas/Rate/Panel/Stars/Continue"));
  EXPECT_TRUE(shown("Canvas/Rate/Panel/Stars/OkThanks"));
  stars.stars_fill(obj("Canvas/Rate/Panel/Title"));  // not a star: the rating stays
  EXPECT_EQ(stars.val, 2);

  ASSERT_TRUE(tap("Canvas/Rate/Panel/Stars/5"));
  ASSERT_TRUE(tap("Canvas/Rate/Panel/Stars/Continue"));
  // Exactly one page opened, so tapping stars opens nothing by itself.
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], settings.store_page);
  // Searching from position 0 matches only at the very start, which makes this a prefix check.
  EXPECT_EQ(opener.opened[0].rfind("https://", 0), 0u);
  EXPECT_FALSE(shown("Canvas/Rate"));
}

}  // namespace
}  // namespace menutest
