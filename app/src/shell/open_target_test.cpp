/*
 * Runs open_target with a recording lambda in place of the shell, so that two things are seen
 * together: the target handed to the opener and the JSON given back to the page. One table holds
 * words that name a target, addresses that are accepted or refused, and requests whose word names
 * nothing. A second test makes the opener fail. No program is launched here.
 */
#include "shell/open_target.h"

#include <gtest/gtest.h>

#include "sys/folders.h"
#include "test_support/test_data_dir.h"

namespace {

// Holds plain pointers, so the strings behind them must outlive the table.
struct Case {
  const char* request;  // the request document as the page sends it
  const char* opened;   // what reaches the shell; nullptr when nothing may
  const char* answer;   // with the shell accepting everything
};

}  // namespace

TEST(OpenTarget, OpensOnlyTheNamedTargetsAndAddressesTheyAllow) {
  // The paths are kept in named strings because the rows store their c_str(); a temporary would be
  // gone before the loop reads it.
  const std::string log = path_to_utf8(test_data_dir() / "vantrisupport.log");
  const std::string data = path_to_utf8(test_data_dir());
  const Case cases[] = {
      {R"({"what":"log"})", log.c_str(), R"({"ok":true})"},
      {R"({"what":"datos"})", data.c_str(), R"({"ok":true})"},
      {R"({"what":"sonido"})", "ms-settings:sound", R"({"ok":true})"},
      {R"({"what":"privmic"})", "ms-settings:privacy-microphone", R"({"ok":true})"},
      {R"({"what":"sitio"})", "https://vantrisupport.com/", R"({"ok":true})"},
      {R"({"what":"url","url":"https://example.org/a?b=c"})", "https://example.org/a?b=c", R"({"ok":true})"},
      {R"({"what":"url","url":"mailto:"})", "mailto:", R"({"ok":true})"},
      {R"({"what":"url","url":"mailto:soporte@example.org"})", "mailto:soporte@example.org", R"({"ok":true})"},
      // Addresses the page may not have opened: nothing reaches the shell.
      {R"({"what":"url","url":"http://x"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":"HTTPS://example.org"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":" https://example.org"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":"file:///C:/Windows/System32/calc.exe"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":"C:\\Windows\\System32\\calc.exe"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":"ms-settings:sound"})", nullptr, R"({"ok":false})"},
      {R"({"what":"url","url":["https://example.org"]})", nullptr, R"({"ok":false})"},
      {R"({"what":"url"})", nullptr, R"({"ok":false})"},
      // Words that name nothing.
      {R"({"what":"LOG"})", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
      {R"({"what":"calc"})", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
      {R"({"what":""})", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
      {R"({"what":5})", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
      {R"({"url":"https://example.org"})", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
      {R"([])", nullptr, R"({"ok":false,"msg":"¿qué abro?"})"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a target opened by one request cannot be counted for the next.
    std::vector<std::string> opened;
    const Json answer = open_target(*parse_json(c.request), [&](const std::string& target) {
      opened.push_back(target);
      return true;
    });
    // Comparing the whole text also tells the two refusals apart: a refused address has no `msg`,
    // an unknown word has one.
    EXPECT_EQ(dump_json(answer), c.answer) << c.request;
    // Comparing whole vectors checks the number of calls too: one for an accepted row, zero where
    // `opened` is nullptr.
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
        << c.request;
  }
}

// The word is valid here, so the false can come only from the opener, and it adds no `msg`.
TEST(OpenTarget, AShellFailureIsTheAnswer) {
  const Json answer = open_target(Json{{"what", "sonido"}}, [](const std::string&) { return false; });
  EXPECT_EQ(dump_json(answer), R"({"ok":false})");
}
