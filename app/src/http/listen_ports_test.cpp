/*
 * Checks how the port text is read, with the limits on both sides: 65535 is kept, 65536 gives
 * 8800.
 */
#include "http/listen_ports.h"

#include <gtest/gtest.h>

TEST(FirstPort, TakesDecimalDigitsUpTo65535ElseTheDefault) {
  struct Case {
    std::optional<std::string> env;
    std::uint32_t port;
  };
  const Case cases[] = {
      {std::nullopt, 8800}, {"", 8800},       {"8900", 8900},   {"+8900", 8900},
      {"0", 0},             {"65535", 65535}, {"65536", 8800},  {"99999999999", 8800},
      {" 8900", 8800},      {"8900 ", 8800},  {"-1", 8800},     {"+", 8800},
      {"++8900", 8800},     {"89a0", 8800},   {"0x10", 8800},   {"08900", 8900},
      {"65515", 65515},     {"\xff", 8800},
  };
  // An unset variable has no text to print, so a failure shows "(none)" for it.
  for (const Case& c : cases) EXPECT_EQ(first_port_from(c.env), c.port) << c.env.value_or("(none)");
}
