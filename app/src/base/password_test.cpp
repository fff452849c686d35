#include "base/password.h"

#include <gtest/gtest.h>

#include "base/identity.h"
#include "base/random.h"
#include "test_support/test_data_dir.h"

TEST(PasswordMatches, GeneratedPasswordsForgiveCaseAndSeparators) {
  struct Case {
    const char* stored;
    const char* attempt;  // as check_password hands it on: trimmed
    bool match;
  } cases[] = {
      // Capital letters and digits only: case, spaces, hyphens and other signs do not count.
      {"ABCD2345", "ABCD2345", true},
      {"ABCD2345", "abcd2345", true},
      {"ABCD2345", "ab-cd 23 45", true},
      {"ABCD2345", "a.b_c/d 2-3-4-5", true},
      {"ABCD2345", "\xC3\xA1" "ABCD2345", true},  // an accented letter is dropped too
      {"ABCD2345", "ABCD234", false},
      {"ABCD2345", "ABCD23456", false},
      {"ABCD2345", "ABCD2346", false},
      {"ABCD2345", "- -", false},
      // Anything else must be typed exactly.
      {"clave-Secreta", "clave-Secreta", true},
      {"clave-Secreta", "Clave-Secreta", false},
      {"clave-Secreta", "claveSecreta", false},
      {"clave-Secreta", "clave-secreta", false},
      {"Se\xC3\xB1or1", "Se\xC3\xB1or1", true},
      {"Se\xC3\xB1or1", "SENOR1", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(password_matches(c.stored, c.attempt), c.match) << c.stored << " / " << c.attempt;
  }
}

TEST(ValidateNewPassword, LengthFirstThenSpaces) {
  const std::string length = "La contraseña debe tener de 6 a 32 caracteres.";
  const std::string spaces = "La contraseña no puede llevar espacios.";
  struct Case {
    std::string text;
    std::string message;  // empty: accepted
    std::string stored;
  } cases[] = {
      {"  abc  ", length, ""},
      {"a b", length, ""},  // too short and with a space: the length message
      {"abcd efg", spaces, ""},
      {"abcd\tefg", spaces, ""},
      {"abcd\xC2\xA0" "efg", spaces, ""},   // no-break space
      {"abcd\xC2\x85" "efg", spaces, ""},   // NEL
      {"abcd\x7F" "efg", spaces, ""},       // a control character
      {std::string(33, 'a'), length, ""},
      {"abcdef", "", "abcdef"},
      {std::string(32, 'a'), "", std::string(32, 'a')},
      {"  \xC3\xB1" "and\xC3\xBA" "1  ", "", "\xC3\xB1" "and\xC3\xBA" "1"},  // 6 characters, 8 bytes
  };
  for (const auto& c : cases) {
    const Result<std::string> r = validate_new_password(c.text);
    EXPECT_EQ(r.error, c.message) << c.text;
    EXPECT_EQ(r.value.value_or(""), c.stored) << c.text;
  }
}

TEST(CheckPassword, AnEmptyAttemptIsRefusedWithoutMakingAPassword) {
  test_data_dir();
  remove_data_files({"identidad.json"});
  forget_known_password();
  EXPECT_FALSE(check_password(""));
  EXPECT_FALSE(check_password(" \t "));
  EXPECT_FALSE(fs::exists(identity_path()));
}

#ifndef _WIN32
// Without a data-protection service nothing can be stored: the password made still holds for
// the whole run, and the file never holds it in the clear.
TEST(Password, WithoutProtectionThePasswordShownIsTheOneThatOpens) {
  test_data_dir();
  remove_data_files({"identidad.json"});
  forget_known_password();
  const std::string shown = get_password();
  EXPECT_EQ(get_password(), shown);
  EXPECT_TRUE(check_password(shown));
  EXPECT_FALSE(save_password("otra-clave"));
  EXPECT_EQ(set_password("otra-clave").error, "No se pudo guardar la contraseña.");
  EXPECT_EQ(get_password(), shown);
  const std::string again = regenerate_password();
  EXPECT_TRUE(check_password(again));
  const std::string file = read_file(identity_path()).value_or("");
  EXPECT_EQ(file.find(shown), std::string::npos);
  EXPECT_EQ(file.find(again), std::string::npos);
  forget_known_password();
}
#endif
