/*
 * Runs the identity code against real files in the test data folder and compares what is returned
 * with what is on disk and in the log. Tests that can make a new identity first clear the files
 * with fresh_identity and then fix VTS_ID for their scope, because that variable can supply the
 * new ID. The document is read back as exact text where layout and order matter, and as JSON
 * elsewhere. LogTail objects are created just before the calls whose entries they check.
 */
#include "base/identity.h"

#include <gtest/gtest.h>

#include "sys/json.h"
#include "test_support/env_var.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

// The names set aside are cleared as well: a leftover identidad.ilegible.json would send the next
// damaged file to identidad.ilegible.2.json and upset the names expected below.
const char* const IDENTITY_FILES[] = {"identidad.json", "identidad.tmp", "identidad.ilegible.json",
                                      "identidad.ilegible.2.json"};

void fresh_identity() {
  test_data_dir();
  for (const char* name : IDENTITY_FILES) remove_data_files({name});
}

// A missing or unparsable file ends as a default Json instead of stopping here.
Json identity_file() { return parse_json(read_file(identity_path()).value_or("")).value_or(Json()); }

// The expected bytes are spelled out by hand, not produced by the JSON writer, so member order,
// the two-space indent and the absence of a final line feed are all checked. The arguments go in
// unescaped and must need no escaping.
std::string file_text(const char* id, const char* llave, const char* clave_cif) {
  return std::string("{\n  \"id\": \"") + id + "\",\n  \"llave\": \"" + llave +
         "\",\n  \"clave_cif\": \"" + clave_cif + "\",\n  \"_nota\": \"" +
         std::string(IDENTITY_NOTE) + "\"\n}";
}

// An empty string passes too, so the callers check the length separately.
bool is_lower_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST(FormatId, GroupsNineCharactersInThrees) {
  EXPECT_EQ(format_id("123456789"), "123 456 789");
  EXPECT_EQ(format_id("12345"), "12345");
  EXPECT_EQ(format_id("1234567890"), "1234567890");
  EXPECT_EQ(format_id(""), "");
  EXPECT_EQ(format_id("abcdefghi"), "abc def ghi");  // any nine bytes
}

TEST(IdForm, NineDigitsNotStartingWithZero) {
  for (const char* good : {"100000000", "999999999", "123456789"}) EXPECT_TRUE(is_id_form(good));
  // The last value is three two-byte Arabic-Indic digits followed by six ASCII ones: nine digits
  // to a reader, 12 bytes in memory. Its literal is split because a hexadecimal escape would
  // otherwise swallow the digits after it.
  for (const char* bad : {"012345678", "12345678", "1234567890", "12345678a", "1234 5678", "",
                          "\xD9\xA1\xD9\xA2\xD9\xA3" "456789"}) {
    EXPECT_FALSE(is_id_form(bad)) << bad;
  }
}

TEST(Identity, MadeOnceWrittenInOrderAndLogged) {
  fresh_identity();
  ScopedEnv no_id("VTS_ID", std::nullopt);
  const LogTail log;
  const Identity made = load_or_create_identity();
  EXPECT_TRUE(is_id_form(made.id)) << made.id;
  EXPECT_EQ(made.llave.size(), 64u);
  EXPECT_TRUE(is_lower_hex(made.llave)) << made.llave;
  EXPECT_EQ(read_file(identity_path()).value_or(""), file_text(made.id.c_str(), made.llave.c_str(), ""));
  EXPECT_FALSE(fs::exists(data_file("identidad.tmp")));

  // The second call must find the file the first one wrote; making another identity would change
  // the key and add a log entry.
  const Identity again = load_or_create_identity();
  EXPECT_EQ(again.id, made.id);
  EXPECT_EQ(again.llave, made.llave);
  const std::string logged = log.text();
  EXPECT_NE(logged.find(" ID nuevo de esta PC: " + format_id(made.id) + "\n"), std::string::npos);
  // With no entry at all, npos + 1 wraps to 0 and this check would pass, so it relies on the one
  // above.
  EXPECT_EQ(logged.find("ID nuevo", logged.find("ID nuevo") + 1), std::string::npos);  // once
  EXPECT_EQ(logged.find(made.llave), std::string::npos);  // the key never reaches the log
}

TEST(Identity, AValidFileIsTakenAsItStands) {
  fresh_identity();
  // Any key of 32 bytes or more, whatever its characters; other members and layout untouched.
  const std::string text = R"({"llave":"clave de treinta y dos bytes!!!!!","id":"987654321","x":1})";
  ASSERT_TRUE(write_file(identity_path(), text).ok());
  const Identity found = load_or_create_identity();
  EXPECT_EQ(found.id, "987654321");
  EXPECT_EQ(found.llave, "clave de treinta y dos bytes!!!!!");
  // A rewrite would show here, since write_identity puts "id" first and has no place for "x".
  EXPECT_EQ(read_file(identity_path()).value_or(""), text);
}

TEST(Identity, AFileWithoutAValidIdOrKeyGetsANewOneAndKeepsThePassword) {
  const std::string key32(32, 'k');
  // Each text is valid JSON, so the file is replaced without being set aside. The password is
  // carried over as a string, whether or not it could be unprotected; one that is not a string,
  // such as 7, becomes empty.
  struct Case {
    std::string text;
    std::string kept;  // clave_cif in the new file
  } cases[] = {
      {R"({"id":987654321,"llave":")" + key32 + R"(","clave_cif":"abcd"})", "abcd"},  // ID as a number
      {R"({"id":"087654321","llave":")" + key32 + R"(","clave_cif":"ef01"})", "ef01"},
      {R"({"id":"987654321","llave":")" + key32.substr(1) + R"(","clave_cif":"aa"})", "aa"},  // 31 bytes
      {R"({"id":"987654321","clave_cif":7})", ""},
      {R"(["987654321"])", ""},
      {R"({})", ""},
  };
  ScopedEnv no_id("VTS_ID", std::nullopt);
  for (const auto& c : cases) {
    fresh_identity();
    ASSERT_TRUE(write_file(identity_path(), c.text).ok());
    const Identity made = load_or_create_identity();
    EXPECT_TRUE(is_id_form(made.id));
    EXPECT_EQ(made.llave.size(), 64u);
    const Json file = identity_file();
    EXPECT_EQ(file.value("id", ""), made.id) << c.text;
    // The fallback "?" differs from the empty string, so a file written without "clave_cif" fails
    // even where no password is expected.
    EXPECT_EQ(file.value("clave_cif", "?"), c.kept) << c.text;
    EXPECT_FALSE(fs::exists(data_file("identidad.ilegible.json"))) << c.text;
  }
}

TEST(Identity, VtsIdIsTakenOnlyInTheIdForm) {
  struct Case {
    const char* value;
    bool taken;
  } cases[] = {{"555666777", true}, {"055666777", false}, {"55566677", false}, {"55566677a", false}};
  for (const auto& c : cases) {
    fresh_identity();
    ScopedEnv id("VTS_ID", c.value);
    const Identity made = load_or_create_identity();
    // The refused values lack the ID form, so a random ID cannot equal one of them by chance.
    EXPECT_EQ(made.id == c.value, c.taken) << c.value;
    EXPECT_TRUE(is_id_form(made.id));
  }
}

TEST(Identity, ADamagedFileIsKeptAsideNeverLost) {
  fresh_identity();
  ScopedEnv no_id("VTS_ID", std::nullopt);
  const LogTail log;
  const std::string damaged = "{\"id\":\"123456789\",\"llave\":\"";  // cut short
  ASSERT_TRUE(write_file(identity_path(), damaged).ok());
  const Identity first = load_or_create_identity();
  EXPECT_EQ(read_file(data_file("identidad.ilegible.json")).value_or(""), damaged);
  EXPECT_EQ(identity_file().value("id", ""), first.id);
  EXPECT_NE(log.text().find("[ID] identidad.json no se pudo leer ("), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("se guardó aparte como identidad.ilegible.json\n"), std::string::npos);

  // A second damaged file does not replace the first one kept aside.
  const std::string not_utf8 = "{\"id\":\"\xE9\"}";
  ASSERT_TRUE(write_file(identity_path(), not_utf8).ok());
  const Identity second = load_or_create_identity();
  // ID and key are compared joined: two random IDs might coincide, but not together with their
  // 64-character keys.
  EXPECT_NE(second.id + second.llave, first.id + first.llave);
  EXPECT_EQ(read_file(data_file("identidad.ilegible.json")).value_or(""), damaged);
  EXPECT_EQ(read_file(data_file("identidad.ilegible.2.json")).value_or(""), not_utf8);
  EXPECT_EQ(identity_file().value("id", ""), second.id);
}

TEST(Identity, NewIdKeepsTheStoredPasswordAndTakesVtsIdAgain) {
  fresh_identity();
  ScopedEnv id("VTS_ID", "444555666");
  const std::string key(64, 'a');
  ASSERT_TRUE(write_identity("444555666", key, "0badc0de"));
  const LogTail log;
  const Identity changed = new_id();
  EXPECT_EQ(changed.id, "444555666");
  // VTS_ID gives the same ID again, so the key is what shows that a new identity was made.
  EXPECT_NE(changed.llave, key);
  EXPECT_EQ(read_file(identity_path()).value_or(""),
            file_text("444555666", changed.llave.c_str(), "0badc0de"));
  EXPECT_NE(log.text().find("ID nuevo de esta PC: 444 555 666\n"), std::string::npos);

  ScopedEnv no_id("VTS_ID", std::nullopt);
  const Identity random = new_id();
  EXPECT_NE(random.id, "444555666");
  // The password has now passed through two changes of identity, one with the ID from VTS_ID and
  // one with a random ID.
  EXPECT_EQ(identity_file().value("clave_cif", ""), "0badc0de");
  EXPECT_EQ(load_or_create_identity().id, random.id);
}
