/*
 * Checks how page requests become notice text and log text, with wrong kinds, control characters
 * and length as the edge cases.
 */
#include "shell/page_notes.h"

#include <gtest/gtest.h>

TEST(NoticeTitleAndText, AnyStringTitleIsKeptAndAnythingElseIsTheProgramName) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(notice_title_and_text(*parse_json(R"({"titulo":"Llamada","texto":"de Ana"})")),
            (Pair{"Llamada", "de Ana"}));
  EXPECT_EQ(notice_title_and_text(*parse_json(R"({"titulo":"","texto":"x"})")), (Pair{"", "x"}));
  // Both members have the wrong kind but different fallbacks: the title becomes the program's
  // name, the text becomes empty.
  EXPECT_EQ(notice_title_and_text(*parse_json(R"({"titulo":5,"texto":7})")), (Pair{"Vantri Support", ""}));
  EXPECT_EQ(notice_title_and_text(*parse_json(R"({"titulo":null})")), (Pair{"Vantri Support", ""}));
  // The request is itself a JSON string that spells the member's name, not an object holding it,
  // so both fallbacks apply.
  EXPECT_EQ(notice_title_and_text(*parse_json(R"("titulo")")), (Pair{"Vantri Support", ""}));
}

TEST(DiagLogText, DropsEveryControlCharacterSoOneRequestIsOneLine) {
  struct Case {
    const char* request;
    std::string logged;
  } cases[] = {
      {R"({"texto":"a\u0007b\nc"})", "abc"},
      {R"({"texto":"[CONEXION] ok\r\n2026-01-01 00:00:00 forjada"})", "[CONEXION] ok2026-01-01 00:00:00 forjada"},
      {R"({"texto":"x\u0085y\u009f\u007f\u0000z\u00a0"})", "xyz\u00a0"},  // NEL and the other C1 too
      {R"({"texto":""})", ""},
      {R"({"texto":5})", ""},
      {R"({})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(diag_log_text(*parse_json(c.request)), c.logged) << c.request;
}

TEST(DiagLogText, KeepsTheFirst1500CharactersThatRemain) {
  // Counted in characters after the controls are gone: "ñ" is two bytes, "\n" is dropped.
  std::string text;
  // Builds 1000 escaped line breaks and 1000 "ñ". With the final "x", 1001 characters remain,
  // under the limit, although they take 2001 bytes; a cut counted in bytes would lose the end.
  for (int i = 0; i < 1000; ++i) text += "\\n\u00f1";
  const std::string logged = diag_log_text(*parse_json(R"({"texto":")" + text + R"(x"})"));
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "\u00f1";
  expected += "x";
  EXPECT_EQ(logged, expected);
  // 1499 letters, then two dropped controls: "b" becomes character 1500 and "cd" is cut.
  std::string long_text(1499, 'a');
  EXPECT_EQ(diag_log_text(Json{{"texto", long_text + "\n\tbcd"}}), long_text + "b");
}
