/*
 * Checks random_below twice, with scripted draws that pin the exact rejection limit and with the
 * system generator for the range. The byte and text tests use the system generator alone, so they
 * check sizes, distinctness and alphabets rather than fixed values.
 */
#include "base/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Hands out the scripted draws in order and counts how many were taken.
struct Script {
  std::vector<std::uint32_t> draws;
  size_t taken = 0;
  std::function<std::uint32_t()> source() {
    // at() throws when the script runs out, so a draw too many fails the test. The lambda points
    // at this Script, which must outlive the returned function.
    return [this] { return draws.at(taken++); };
  }
};

}  // namespace

TEST(RandomBelow, RejectsDrawsAtOrAboveTheLargestMultiple) {
  struct Case {
    std::uint32_t n;
    std::vector<std::uint32_t> draws;
    std::uint32_t result;
    size_t taken;
  } cases[] = {
      // For 900,000,000 the limit is 3,600,000,000.
      {900000000, {3599999999u}, 899999999, 1},
      {900000000, {3600000000u, 4294967295u, 5}, 5, 3},
      // For 31 it is 4,294,967,292; for 32, 4,294,967,264.
      {31, {4294967291u}, 4294967291u % 31, 1},
      {31, {4294967292u, 62}, 0, 2},
      {32, {4294967263u}, 31, 1},
      {32, {4294967264u, 4294967295u, 33}, 1, 3},
      // 1 always gives 0, though the very top draw is still drawn again.
      {1, {123456}, 0, 1},
      {1, {4294967295u, 0}, 0, 2},
  };
  for (const auto& c : cases) {
    Script s{c.draws};
    EXPECT_EQ(random_below(c.n, s.source()), c.result) << c.n;
    // The result alone can hide a wrong limit: for n = 1 it is 0 whichever draw is used, and only
    // the count shows that 4294967295 was refused.
    EXPECT_EQ(s.taken, c.taken) << c.n;
  }
}

TEST(RandomBelow, StaysWithinTheBound) {
  // 4294967295 is the largest n: the limit equals n, so only the top draw is refused.
  for (std::uint32_t n : {1u, 2u, 7u, 31u, 900000000u, 4294967295u}) {
    for (int i = 0; i < 200; ++i) EXPECT_LT(random_below(n), n);
  }
}

TEST(RandomBytes, GivesTheCountAskedForAndDiffersEachTime) {
  EXPECT_EQ(random_bytes(0), "");
  EXPECT_EQ(random_bytes(1000).size(), 1000u);
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(random_bytes(16));
  EXPECT_EQ(seen.size(), 50u);
}

TEST(RandomTexts, PasswordsAndCallCodesUseTheirAlphabetsOnly) {
  std::set<char> used_password, used_code;
  for (int i = 0; i < 400; ++i) {
    const std::string p = new_password();
    const std::string c = new_call_code();
    ASSERT_EQ(p.size(), 8u);
    ASSERT_EQ(c.size(), 6u);
    for (char ch : p) {
      ASSERT_NE(PASSWORD_ALPHABET.find(ch), std::string_view::npos) << p;
      used_password.insert(ch);
    }
    for (char ch : c) {
      ASSERT_NE(CALL_CODE_ALPHABET.find(ch), std::string_view::npos) << c;
      used_code.insert(ch);
    }
  }
  // 3,200 and 2,400 draws: every character of each alphabet comes up.
  EXPECT_EQ(used_password.size(), PASSWORD_ALPHABET.size());
  // The sets hold only characters already found in the alphabets, so equal sizes mean that none
  // was left out.
  EXPECT_EQ(used_code.size(), CALL_CODE_ALPHABET.size());
  EXPECT_EQ(PASSWORD_ALPHABET.size(), 31u);
  EXPECT_EQ(CALL_CODE_ALPHABET.size(), 32u);
}
