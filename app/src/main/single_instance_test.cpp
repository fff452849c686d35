// The single-instance check against a stand-in for the running copy's server on the port that
// instancia.json names, through the real probe.
#include "main/single_instance.h"

#include <gtest/gtest.h>

#include "base/app_info.h"
#include "main/local_http_get.h"
#include "test_support/http_standin.h"
#include "test_support/test_data_dir.h"

namespace {

// The check looks for the program's ID anywhere in this text. The version in it has no influence
// on the notice, which the tests below rely on.
const std::string VERSION_ANSWER =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
    "{\"version\":\"0.4.3\",\"app\":\"vantrisupport\"}";

// What the user would have seen, in order: the notice texts and the page addresses.
struct Recorded {
  std::vector<std::string> notices;
  std::vector<std::string> opened;
};

// The check with the real probe; what it would show or open is recorded.
bool check(const Args& args, const std::optional<Json>& instance, Recorded& seen) {
  // The two lambdas refer to the caller's record, which is fine because the calls object lives
  // only until this function returns.
  const RunningCopyCalls calls{
      local_http_get,
      [&](const std::string& text) { seen.notices.push_back(text); },
      [&](const std::string& url) { seen.opened.push_back(url); },
  };
  return hand_over_to_running_copy(args, instance, calls);
}

// By default the recorded version is this program's own, so no notice is due unless a test names
// another.
Json instance_on(std::uint16_t port, const std::string& version = std::string(APP_VERSION)) {
  return Json{{"port", port}, {"pid", 4242}, {"version", version}};
}

HttpStandin::Reply answer_with(const std::string& text) { return {text}; }

}  // namespace

TEST(SingleInstance, ACopyOfTheSameVersionIsAskedToShowItsWindowAndTheStartEnds) {
  HttpStandin copy([](const std::string&) { return answer_with(VERSION_ANSWER); });
  Recorded seen;
  EXPECT_TRUE(check({}, instance_on(copy.port()), seen));
  // The probe comes first and the request to show the window second; nothing else is asked of the
  // copy.
  EXPECT_EQ(copy.paths(), (std::vector<std::string>{"/api/version", "/api/show"}));
  EXPECT_TRUE(seen.notices.empty());
  EXPECT_TRUE(seen.opened.empty());
}

TEST(SingleInstance, ACopyOfAnotherVersionIsNamedInANoticeBeforeItIsShown) {
  // The version compared is the one in instancia.json, whatever the answer says.
  HttpStandin copy([](const std::string&) { return answer_with(VERSION_ANSWER); });
  Recorded seen;
  // The file says 0.3.9 and the answer 0.4.3, so the notice shows which of the two was used.
  EXPECT_TRUE(check({}, instance_on(copy.port(), "0.3.9"), seen));
  ASSERT_EQ(seen.notices.size(), 1u);
  // The text is spelled out here and not built with other_version_notice, so that a change in the
  // wording fails the test.
  EXPECT_EQ(seen.notices[0],
            "Ya hay un Vantri Support abierto (v0.3.9) y esta es la v" + std::string(APP_VERSION) +
                ".\n\nCiérralo desde su "
            "ícono en la bandeja (clic derecho → Salir) y vuelve a abrir Vantri Support.");
  // The notice does not replace the handover: the running copy is still asked to show itself.
  EXPECT_EQ(copy.paths(), (std::vector<std::string>{"/api/version", "/api/show"}));

  // Without a recorded version (or with one that is not text) there is no notice.
  Recorded quiet;
  // A version stored as a number fails the text test, so it is passed over and the handover goes
  // on.
  EXPECT_TRUE(check({}, Json{{"port", copy.port()}, {"version", 43}}, quiet));
  EXPECT_TRUE(quiet.notices.empty());
}

TEST(SingleInstance, ALogonStartLeavesAtOnceWithoutNoticeOrWindow) {
  HttpStandin copy([](const std::string&) { return answer_with(VERSION_ANSWER); });
  Recorded seen;
  // The recorded 0.1.0 would normally bring up a notice. With "--startup" the check returns right
  // after the probe, before it compares versions or asks for the window.
  EXPECT_TRUE(check({"--no-elevate", "--startup"}, instance_on(copy.port(), "0.1.0"), seen));
  EXPECT_EQ(copy.paths(), (std::vector<std::string>{"/api/version"}));
  EXPECT_TRUE(seen.notices.empty());
  EXPECT_TRUE(seen.opened.empty());
}

TEST(SingleInstance, ACopyThatCannotBeReachedForShowHasItsPageOpenedFromHere) {
  HttpStandin copy([](const std::string&) {
    HttpStandin::Reply r = answer_with(VERSION_ANSWER);
    r.stop_listening = true;  // the next connection, for /api/show, is refused
    return r;
  });
  // The probe is answered and the second request fails, so the start is still handed over, with
  // the page opened by this process.
  Recorded seen;
  EXPECT_TRUE(check({}, instance_on(copy.port()), seen));
  // The address is built from the recorded port and ends in a slash.
  EXPECT_EQ(seen.opened, (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(copy.port()) + "/"}));
}

TEST(SingleInstance, ACopyThatTakesShowButSaysNothingIsLeftToItself) {
  HttpStandin copy([](const std::string& path) {
    // The check asks only whether the second request gave a result, not what the result holds. An
    // empty answer therefore counts as delivered, and no second window is opened from here.
    return path == "/api/show" ? answer_with("") : answer_with(VERSION_ANSWER);
  });
  Recorded seen;
  EXPECT_TRUE(check({}, instance_on(copy.port()), seen));
  EXPECT_TRUE(seen.opened.empty());
}

TEST(SingleInstance, AnotherServerOnTheRecordedPortIsNotTheProgram) {
  // Left by a copy that crashed; some other local server took the port since.
  HttpStandin other([](const std::string&) {
    // This answer differs from the program's ID only in its capital letters. The search is
    // case-sensitive, so it does not match.
    return answer_with("HTTP/1.1 200 OK\r\n\r\n{\"app\":\"VantriSupport\",\"name\":\"other\"}");
  });
  Recorded seen;
  EXPECT_FALSE(check({}, instance_on(other.port()), seen));
  // A foreign server gets the probe and nothing more; "/api/show" is sent only after the ID was
  // found.
  EXPECT_EQ(other.paths(), (std::vector<std::string>{"/api/version"}));
  EXPECT_TRUE(seen.notices.empty() && seen.opened.empty());
}

TEST(SingleInstance, AnUnusableInstanceFileMeansNoCopyRuns) {
  // A real copy is listening here, so a false result can come only from the file and not from a
  // dead port.
  HttpStandin copy([](const std::string&) { return answer_with(VERSION_ANSWER); });
  const std::uint16_t port = copy.port();
  const std::vector<std::optional<Json>> files = {
      std::nullopt,                             // missing or not JSON
      Json::array({port}),                      // not an object
      Json{{"pid", 1}},                         // no port
      Json{{"port", std::to_string(port)}},     // port as text
      Json{{"port", -1}},                       // negative
      Json{{"port", double(port) + 0.5}},       // not whole
  };
  for (const auto& file : files) {
    Recorded seen;
    EXPECT_FALSE(check({}, file, seen)) << (file ? file->dump() : "nothing");
  }
  // Without a usable port the check ends before any request, so the server must have seen none.
  EXPECT_TRUE(copy.paths().empty());
}

TEST(SingleInstance, ThePortIsTheLow16BitsOfTheRecordedNumber) {
  HttpStandin copy([](const std::string&) { return answer_with(VERSION_ANSWER); });
  Recorded seen;
  // Adding a multiple of 65536 leaves the low 16 bits alone. With port 8800 the recorded number
  // would be 205408, and masking it with 0xFFFF gives 8800 again.
  EXPECT_TRUE(check({}, Json{{"port", 65536 * 3 + copy.port()}}, seen));
}

// Text, a negative number and a list don't count as a process ID, and neither does 77.0, which is
// stored as a floating-point number.
TEST(InstanceFile, NamesThisProcessOnlyByItsOwnWholePid) {
  EXPECT_TRUE(instance_file_names(Json{{"port", 1}, {"pid", 77}, {"version", "x"}}, 77));
  EXPECT_FALSE(instance_file_names(Json{{"pid", 78}}, 77));
  EXPECT_FALSE(instance_file_names(Json{{"pid", "77"}}, 77));
  EXPECT_FALSE(instance_file_names(Json{{"pid", -77}}, 77));
  EXPECT_FALSE(instance_file_names(Json{{"pid", 77.0}}, 77));
  EXPECT_FALSE(instance_file_names(Json::array({77}), 77));
  EXPECT_FALSE(instance_file_names(std::nullopt, 77));
}

// A newer copy may have replaced the file before the old process exits. Process 77 must then leave
// the file that names 78, or the newer copy could no longer be found by later starts.
TEST(InstanceFile, OnlyTheFileOfTheExitingProcessIsRemoved) {
  const fs::path file = data_file("instancia.json");
  const std::string own = R"({"port":8800,"pid":77,"version":"0.4.3"})";
  const std::string newer = R"({"port":8801,"pid":78,"version":"0.4.3"})";
  ASSERT_TRUE(write_file(file, newer).ok());
  remove_instance_file_of(77);
  // The content is compared as well, so the file must be neither deleted nor rewritten.
  EXPECT_EQ(read_file(file), newer);
  ASSERT_TRUE(write_file(file, own).ok());
  remove_instance_file_of(77);
  EXPECT_FALSE(fs::exists(file));
  remove_instance_file_of(77);  // already gone: nothing happens
}
