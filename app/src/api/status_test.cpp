/*
 * Checks the two status helpers that can run on given values: the reading of the availability word
 * and the JSON of the monitor list.
 */
#include "api/status.h"

#include <gtest/gtest.h>

// The whole trimmed word has to match, so "00", "non" and "n o" still leave the PC available.
TEST(Status, AvailabilityIsRefusedOnlyByTheFourNoWords) {
  struct Case {
    const char* setting;
    bool available;
  } cases[] = {
      {"si", true},  {"", true},     {"nunca", true},  {"non", true},
      {"no", false}, {" NO ", false}, {"Off", false},  {"\tfalse\r\n", false},
      {"0", false},  {"00", true},   {"n o", true},    {"\xC2\xA0no\xE2\x80\x83", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_available(c.setting), c.available) << c.setting;
}

TEST(Status, MonitorsAreNumberedInListOrder) {
  const std::vector<MonitorInfo> two = {{"DISPLAY2", 1280, -10, 1024, 768, false},
                                        {"DISPLAY1", 0, 0, 1280, 800, true}};
  // The text itself is compared, so key order counts too.
  EXPECT_EQ(dump_json(monitors_json(two)),
            R"([{"i":0,"x":1280,"y":-10,"w":1024,"h":768,"primary":false,"name":"DISPLAY2"},)"
            R"({"i":1,"x":0,"y":0,"w":1280,"h":800,"primary":true,"name":"DISPLAY1"}])");
  EXPECT_EQ(dump_json(monitors_json({})), "[]");
}
