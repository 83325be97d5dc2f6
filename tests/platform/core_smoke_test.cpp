/*
 * Checks that find returns the very object create made.
 */
#include <gtest/gtest.h>

#include "platform/core/core.hpp"

TEST(CoreSmoke, CreatesAnObject) {
  plat::Engine e;
  auto& o = e.create("a");
  EXPECT_EQ(e.find("a"), &o);
}
