#include "capture/mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One step of a mailbox scenario.
struct Step {
  enum Kind { Post, PostMany, Read, StartRead, FinishRead, Clear } kind;
  std::string box;
  Json value;     // Post: the message; PostMany: how many (0, 1, 2...); Read/FinishRead: the answer
  bool early = false;  // FinishRead: woken well before the wait ran out (else only at its end)
};

Step post(std::string box, Json message) { return {Step::Post, std::move(box), std::move(message)}; }
Step post_many(std::string box, int n) { return {Step::PostMany, std::move(box), n}; }
Step read(std::string box, Json answer) { return {Step::Read, std::move(box), std::move(answer)}; }
// Starts a read on another thread and gives it time to begin waiting.
Step start_read(std::string box) { return {Step::StartRead, std::move(box), nullptr}; }
Step finish_read(Json answer, bool early) { return {Step::FinishRead, "", std::move(answer), early}; }
Step clear() { return {Step::Clear, "", nullptr}; }

Json got(Json messages) { return Json{{"ok", true}, {"m", std::move(messages)}}; }
Json numbers(int from, int to) {
  Json out = Json::array();
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

const Json OK = Json{{"ok", true}};
const Json REFUSED = Json{{"ok", false}};
const Json REFUSED_READ = Json{{"ok", false}, {"m", Json::array()}};
const Json NOTHING = got(Json::array());

struct Scenario {
  const char* name;
  std::chrono::milliseconds wait;  // the mailbox's longest wait
  std::vector<Step> steps;
};

const std::vector<Scenario> SCENARIOS = {
    {"unknown boxes are refused at once", 60s,
     {post("other", 1), {Step::Post, "", 1}, {Step::Post, "Main", 1}, read("", REFUSED_READ),
      read("CAP", REFUSED_READ), read("other", REFUSED_READ)}},
    {"several posts come in one read in their order, and the next read waits", 300ms,
     {post("main", 1), post("main", "dos"), post("main", Json{{"t", "x"}}),
      read("main", got(Json::array({1, "dos", Json{{"t", "x"}}}))), read("main", NOTHING)}},
    {"a post without a message carries null", 300ms,
     {post("cap", nullptr), read("cap", got(Json::array({nullptr})))}},
    {"the 201st message is dropped and the post still succeeds", 300ms,
     {post_many("cap", 201), read("cap", got(numbers(0, 200))), post("cap", "again"),
      read("cap", got(Json::array({"again"})))}},
    {"a waiting read is woken by a post", 60s,
     {start_read("main"), post("main", 7), finish_read(got(Json::array({7})), true)}},
    {"an empty box answers an empty list when the wait runs out", 300ms,
     {start_read("cap"), finish_read(NOTHING, false)}},
    {"a post to the other box does not answer a waiting read", 400ms,
     {start_read("cap"), post("main", 1), finish_read(NOTHING, false),
      read("main", got(Json::array({1})))}},
    {"each read takes only its own box", 300ms,
     {post("cap", "a"), post("main", "b"), read("main", got(Json::array({"b"}))),
      read("cap", got(Json::array({"a"})))}},
    {"clearing drops both boxes; posts are taken again afterwards", 300ms,
     {post("cap", 1), post("main", 2), clear(), read("cap", NOTHING), read("main", NOTHING),
      post("main", 3), read("main", got(Json::array({3})))}},
    {"clearing does not answer a waiting read", 400ms,
     {start_read("main"), clear(), finish_read(NOTHING, false)}},
};

TEST(Mailbox, Scenarios) {
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.name);
    Mailbox mailbox(s.wait);
    std::future<Json> reader;
    Clock::time_point read_started;
    for (const Step& step : s.steps) {
      switch (step.kind) {
        case Step::Post:
          EXPECT_EQ(mailbox.post(step.box, step.value), step.box == "cap" || step.box == "main" ? OK : REFUSED)
              << step.box;
          break;
        case Step::PostMany:
          for (int i = 0; i < step.value.get<int>(); ++i) ASSERT_EQ(mailbox.post(step.box, i), OK) << i;
          break;
        case Step::Read:
          EXPECT_EQ(mailbox.read(step.box), step.value) << step.box;
          break;
        case Step::StartRead:
          read_started = Clock::now();
          reader = std::async(std::launch::async, [&mailbox, box = step.box] { return mailbox.read(box); });
          std::this_thread::sleep_for(100ms);
          break;
        case Step::FinishRead: {
          const Json answer = reader.get();
          const auto took = Clock::now() - read_started;
          EXPECT_EQ(answer, step.value);
          if (step.early) {
            // Woken by the post, not by the end of the wait.
            EXPECT_LT(took, s.wait / 4);
          } else {
            EXPECT_GE(took, s.wait);
          }
          break;
        }
        case Step::Clear:
          mailbox.clear();
          break;
      }
    }
  }
}

TEST(Mailbox, TheRoutesUseTheProcessMailbox) {
  EXPECT_EQ(Mailbox::LONGEST_WAIT, std::chrono::seconds(15));
  EXPECT_EQ(mailbox_post("cap", "hola"), OK);
  EXPECT_EQ(MAILBOX.read("cap"), got(Json::array({"hola"})));
  EXPECT_EQ(mailbox_post("nowhere", 1), REFUSED);
  EXPECT_EQ(mailbox_read("nowhere"), REFUSED_READ);
}

}  // namespace
