#include "display/mode_choice.h"

#include <gtest/gtest.h>

namespace {

std::vector<DisplayMode> modes(std::initializer_list<DisplayMode> list) { return list; }

}  // namespace

TEST(ChooseDisplayMode, ExactSizePrefersTheStartingRateThenTheHighest) {
  const auto offered = modes({{1920, 1080, 120}, {1920, 1080, 60}, {1920, 1080, 144}, {1280, 720, 60}});
  EXPECT_EQ(choose_display_mode(offered, 1920, 1080, std::nullopt, {2560, 1440, 60}),
            (DisplayMode{1920, 1080, 60}));
  EXPECT_EQ(choose_display_mode(offered, 1920, 1080, std::nullopt, {2560, 1440, 75}),
            (DisplayMode{1920, 1080, 144}));
  // A size the monitor does not offer, even with a fit to fall back on, is no target.
  EXPECT_EQ(choose_display_mode(offered, 1600, 900, ModeSize{1900, 1200}, {2560, 1440, 60}), std::nullopt);
}

TEST(ChooseDisplayMode, WithoutBothDimensionsOrAFitThereIsNoTarget) {
  const auto offered = modes({{1920, 1080, 60}});
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, std::nullopt, {1920, 1080, 60}), std::nullopt);
  EXPECT_EQ(choose_display_mode(offered, 1920, std::nullopt, std::nullopt, {1920, 1080, 60}), std::nullopt);
}

TEST(ChooseDisplayMode, FitPrefersTheStartingAspectOverArea) {
  const auto offered = modes({{2560, 1440, 60}, {1920, 1080, 60}, {1600, 1200, 60}, {1680, 1050, 60},
                              {1600, 900, 60}, {1280, 720, 60}, {1024, 768, 60}});
  // 1920x1080 is wider than the fit; 1600x1200 and 1680x1050 fit with larger areas but another
  // aspect; 1600x900 matches 16:9 and is larger than 1280x720.
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, ModeSize{1900, 1200}, {2560, 1440, 60}),
            (DisplayMode{1600, 900, 60}));
}

TEST(ChooseDisplayMode, FitPrefersTheStartingRateAmongEqualSizes) {
  const auto offered = modes({{1600, 900, 75}, {1600, 900, 60}, {1600, 900, 50}});
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, ModeSize{1700, 1000}, {1920, 1080, 60}),
            (DisplayMode{1600, 900, 60}));
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, ModeSize{1700, 1000}, {1920, 1080, 30}),
            (DisplayMode{1600, 900, 75}));
}

TEST(ChooseDisplayMode, FitTooSmallTakesTheSmallestWithTheStartingAspect) {
  const auto offered = modes({{1920, 1080, 60}, {1600, 900, 60}, {1280, 720, 75}, {1280, 720, 60},
                              {1024, 768, 60}, {800, 600, 60}, {640, 360, 60}});
  // 800x600 and 1024x768 are smaller but 4:3; 640x360 is below the smallest offered size.
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, ModeSize{700, 500}, {1920, 1080, 60}),
            (DisplayMode{1280, 720, 60}));
}

TEST(ChooseDisplayMode, FitNeverGrowsPastTheStartingSizeOrBelow800x600) {
  const auto offered = modes({{2560, 1440, 60}, {1920, 1080, 60}, {640, 480, 60}});
  EXPECT_EQ(choose_display_mode(offered, std::nullopt, std::nullopt, ModeSize{4000, 3000}, {1920, 1080, 60}),
            (DisplayMode{1920, 1080, 60}));
  EXPECT_EQ(choose_display_mode(modes({{640, 480, 60}}), std::nullopt, std::nullopt, ModeSize{4000, 3000},
                                {640, 480, 60}),
            std::nullopt);
}

TEST(OfferedDisplayModes, OneEntryPerSizeLargestFirstWithinLimits) {
  const auto listed = modes({{1280, 720, 60}, {1920, 1080, 50}, {1920, 1080, 144}, {1920, 1080, 75},
                             {1600, 1440, 60}, {1920, 1200, 60}, {1600, 900, 75}, {1600, 900, 60},
                             {2560, 1440, 60}, {800, 600, 60}, {640, 480, 60}, {1024, 576, 60}});
  const auto offered = offered_display_modes(listed, ModeSize{2000, 1500}, 60);
  // 1920x1080 has no 60 Hz mode: its highest rate shows. 1600x900 shows the preferred 60.
  // 1600x1440 and 1920x1200 have equal areas and keep their order. 2560x1440 is over the
  // limit, 640x480 and 1024x576 are under 800x600.
  EXPECT_EQ(offered, modes({{1600, 1440, 60}, {1920, 1200, 60}, {1920, 1080, 144}, {1600, 900, 60},
                            {1280, 720, 60}, {800, 600, 60}}));
  EXPECT_EQ(offered_display_modes(listed, std::nullopt, 60).front(), (DisplayMode{2560, 1440, 60}));
}
