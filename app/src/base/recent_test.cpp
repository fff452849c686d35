/*
 * Tests the list edits first on values in memory, then through the file in the test data folder.
 * The file tests call fresh_recent before they store anything, because they share one
 * recientes.json and would otherwise see each other's entries. Several compare the file's exact
 * text or the reloaded list with what the call returned, so a change that is returned but not
 * stored fails.
 */
#include "base/recent.h"

#include <gtest/gtest.h>

#include <regex>

#include "test_support/test_data_dir.h"

namespace {

void fresh_recent() {
  test_data_dir();
  remove_data_files({"recientes.json", "recientes.tmp"});
}

// Gives "?" for an entry that is no object or has no "id". An "id" that is not text makes value()
// throw, so the test with a numeric one compares whole lists instead.
std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  for (const Json& e : list) out.push_back(e.is_object() ? e.value("id", "?") : "?");
  return out;
}

// nine(1) is "100000001": nine digits without a leading zero, which recent_add accepts as an ID.
std::string nine(int n) { return std::to_string(100000000 + n); }

}  // namespace

// The last two cases start from a full list: a new ID pushes out nine(12), while adding nine(12)
// again only moves it to the front and drops no other peer.
TEST(RecentList, NewestFirstOneEntryPerIdAtMostTwelve) {
  struct Case {
    std::vector<std::string> before;
    std::string add;
    std::vector<std::string> after;
  } cases[] = {
      {{}, "111111111", {"111111111"}},
      {{"222222222", "111111111"}, "111111111", {"111111111", "222222222"}},
      {{"111111111", "222222222", "111111111"}, "111111111", {"111111111", "222222222"}},
      {{nine(1), nine(2), nine(3), nine(4), nine(5), nine(6), nine(7), nine(8), nine(9), nine(10),
        nine(11), nine(12)},
       nine(13),
       {nine(13), nine(1), nine(2), nine(3), nine(4), nine(5), nine(6), nine(7), nine(8), nine(9),
        nine(10), nine(11)}},
      {{nine(1), nine(2), nine(3), nine(4), nine(5), nine(6), nine(7), nine(8), nine(9), nine(10),
        nine(11), nine(12)},
       nine(12),
       {nine(12), nine(1), nine(2), nine(3), nine(4), nine(5), nine(6), nine(7), nine(8), nine(9),
        nine(10), nine(11)}},
  };
  for (const auto& c : cases) {
    Json list = Json::array();
    for (const auto& id : c.before) list.push_back({{"id", id}, {"nombre", "x"}, {"fecha", "f"}});
    EXPECT_EQ(ids_of(recent_list_with(list, c.add, "n", "f")), c.after) << c.add;
  }
}

// In the last case the line break goes before the cut, so 39 letters leave room for one "ñ". It
// counts as one character though it takes two bytes.
TEST(RecentList, NamesLoseControlCharactersAndStopAtForty) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ana", "Ana"},
      {"  Ana  ", "  Ana  "},  // not trimmed
      {"Ana\nMar\xC3\xAD" "a", "AnaMar\xC3\xAD" "a"},
      {"a\tb\rc\x7F" "d\xC2\x85" "e\xC2\x9F" "f", "abcdef"},
      {std::string(50, 'x'), std::string(40, 'x')},
      {std::string(39, 'x') + "\n\xC3\xB1\xC3\xB1", std::string(39, 'x') + "\xC3\xB1"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_peer_name(c.in), c.out) << c.in;
}

TEST(Recent, AddWritesTheEntryWithNameAndLocalTime) {
  fresh_recent();
  const Json list = recent_add("123456789", "Oficina\n2");
  ASSERT_EQ(list.size(), 1u);
  // The time differs on each run, so its form is checked and the value is then used to build the
  // expected file text.
  const std::string fecha = list[0].value("fecha", "");
  EXPECT_TRUE(std::regex_match(fecha, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << fecha;
  EXPECT_EQ(read_file(recent_path()).value_or(""),
            "[\n  {\n    \"id\": \"123456789\",\n    \"nombre\": \"Oficina2\",\n    \"fecha\": \"" +
                fecha + "\"\n  }\n]");
  EXPECT_EQ(recent_load(), list);
}

TEST(Recent, KeepsTwelveAndMovesARepeatedIdToTheFront) {
  fresh_recent();
  // Thirteen adds leave nine(13) down to nine(2), newest first.
  for (int i = 1; i <= 13; ++i) recent_add(nine(i), "pc " + std::to_string(i));
  Json list = recent_load();
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].value("id", ""), nine(13));
  EXPECT_EQ(list[11].value("id", ""), nine(2));  // the oldest, nine(1), is gone
  // nine(5) stands at index 8 here. Its old entry is dropped before the limit is applied, so the
  // list stays at 12 and nothing falls off the end.
  list = recent_add(nine(5), "nuevo nombre");
  EXPECT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].value("nombre", ""), "nuevo nombre");
  const std::vector<std::string> ids = ids_of(list);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), nine(5)), 1);
  EXPECT_EQ(recent_load(), list);
}

TEST(Recent, AnInvalidIdChangesNothing) {
  fresh_recent();
  // Eight digits, a leading zero, a space inside and a letter at the end are each refused before
  // anything is written.
  for (const char* bad : {"12345678", "012345678", "1234 6789", "12345678a"}) {
    EXPECT_EQ(recent_add(bad, "x"), Json::array());
    EXPECT_FALSE(fs::exists(recent_path())) << bad;
  }
  recent_add("123456789", "ok");
  const std::string before = read_file(recent_path()).value_or("");
  // A refused ID still gives back the stored list, here its one entry.
  EXPECT_EQ(recent_add("012345678", "x").size(), 1u);
  EXPECT_EQ(read_file(recent_path()).value_or(""), before);
}

TEST(Recent, RemoveAlwaysRewritesAndKeepsForeignEntries) {
  fresh_recent();
  EXPECT_EQ(recent_remove("123456789"), Json::array());
  // Removing from a missing file still writes the list, so the file now exists and holds an empty
  // array.
  EXPECT_EQ(read_file(recent_path()).value_or(""), "[]");

  // Entries of other shapes are carried along; removal matches the "id" text byte for byte.
  ASSERT_TRUE(write_file(recent_path(),
                         R"([{"id":"111111111"},{"x":1},"texto",{"id":111111111},{"id":"222222222"}])")
                  .ok());
  const Json list = recent_remove("111111111");
  EXPECT_EQ(list, Json::parse(R"([{"x":1},"texto",{"id":111111111},{"id":"222222222"}])"));
  EXPECT_EQ(recent_load(), list);
  EXPECT_EQ(recent_remove("no es un id").size(), 4u);  // not validated, nothing removed
}

TEST(Recent, AnythingButAnArrayReadsAsEmpty) {
  // An object, text that is not JSON, an empty file, and a JSON string whose content merely looks
  // like an array.
  for (const char* text : {R"({"id":"111111111"})", "no es json", "", "\"[]\""}) {
    fresh_recent();
    ASSERT_TRUE(write_file(recent_path(), text).ok());
    EXPECT_EQ(recent_load(), Json::array()) << text;
  }
  // The file still holds the loop's last text, so the add starts from an empty list and replaces
  // that text with an array.
  const Json list = recent_add("333333333", "c");
  EXPECT_EQ(ids_of(list), std::vector<std::string>{"333333333"});
  EXPECT_TRUE(parse_json(read_file(recent_path()).value_or(""))->is_array());
}
