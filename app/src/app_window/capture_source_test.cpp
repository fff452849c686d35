/*
 * Checks the naming rule on both sides of the step from one monitor to two.
 */
#include "app_window/capture_source.h"

#include <gtest/gtest.h>

TEST(CaptureSource, NamesTheScreenOnlyWhenThereIsMoreThanOne) {
  EXPECT_EQ(capture_source_for(0, 1), "Entire screen");
  EXPECT_EQ(capture_source_for(1, 1), "Entire screen");
  EXPECT_EQ(capture_source_for(1, 3), "Entire screen");
  EXPECT_EQ(capture_source_for(2, 1), "Screen 1");
  EXPECT_EQ(capture_source_for(2, 3), "Screen 3");
  // The number is not held against the monitor count.
  EXPECT_EQ(capture_source_for(4, 16), "Screen 16");
}
