#include "display/monitors.h"

#include <gtest/gtest.h>

// Under the rig's Xvfb display Wine reports one monitor covering the whole screen.
TEST(Monitors, ListsTheDisplayWithNamesWithoutPrefix) {
  const auto list = list_monitors();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].name.rfind("\\\\.\\", 0), std::string::npos);
  EXPECT_GT(list[0].w, 0);
  EXPECT_GT(list[0].h, 0);
  EXPECT_EQ(monitor_name(0), list[0].name);
  EXPECT_EQ(monitor_name(list.size()), std::nullopt);
}
