#include "input/inject.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "input/pointer_mapping.h"
#include "test_support/fake_desktop.h"

namespace {

Json parsed(const char* text) { return *parse_json(text); }

constexpr std::uint32_t ABSOLUTE_MOVE = MOUSE_MOVE | MOUSE_VIRTUAL_DESK | MOUSE_ABSOLUTE;

// Two monitors side by side; the primary one second in the list, as a system may list them.
class Inject : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop.monitor_list = {{"DISPLAY2", 1920, 0, 1280, 1024, false}, {"DISPLAY1", 0, 0, 1920, 1080, true}};
    desktop.desktop_rect = {0, 0, 3200, 1080};
    release_all_input(desktop);  // nothing held from an earlier test
    desktop.input_calls.clear();
  }

  unsigned inject(const char* events, std::size_t mon = 1) { return inject_input_events(parsed(events), mon, desktop); }

  // What a release sends now, which tells what was held.
  std::vector<InputRecord> released() {
    desktop.input_calls.clear();
    release_all_input(desktop);
    return desktop.all_input();
  }

  FakeDesktop desktop;
};

}  // namespace

TEST(PointerToAbsolute, MapsOntoTheMonitorWithinTheVirtualDesktop) {
  const struct {
    MonitorInfo monitor;
    VirtualDesktop desktop;
    const char* event;
    std::optional<AbsolutePoint> expected;
  } cases[] = {
      // 1919 * 65535 / 3839 = 32758.96 rounds to 32759.
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":1,"y":1})", AbsolutePoint{32759, 65535}},
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":0,"y":0})", AbsolutePoint{0, 0}},
      {{"B", 1920, 0, 1920, 1080, false}, {0, 0, 3840, 1080}, R"({"x":1,"y":0.5})", AbsolutePoint{65535, 32798}},
      // Out-of-range fractions are clamped to the monitor's edges.
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":-3,"y":7})", AbsolutePoint{0, 65535}},
      // A monitor left of the primary one: the desktop starts at -1280.
      {{"L", -1280, 0, 1280, 1024, false}, {-1280, 0, 3200, 1080}, R"({"x":0,"y":0})", AbsolutePoint{0, 0}},
      {{"L", -1280, 0, 1280, 1024, false}, {-1280, 0, 3200, 1080}, R"({"x":0.001,"y":0})", AbsolutePoint{20, 0}},
      // A desktop one pixel wide must not divide by zero.
      {{"T", 0, 0, 1, 1, true}, {0, 0, 1, 1}, R"({"x":1,"y":1})", AbsolutePoint{0, 0}},
      // A monitor partly outside what the desktop reports is held to 0..65535.
      {{"O", -100, 0, 200, 100, true}, {0, 0, 100, 100}, R"({"x":0,"y":1})", AbsolutePoint{0, 65535}},
      {{"O", 0, 0, 200, 100, true}, {0, 0, 100, 100}, R"({"x":1,"y":0})", AbsolutePoint{65535, 0}},
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":0.5})", std::nullopt},
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":"0.5","y":0.5})", std::nullopt},
      {{"A", 0, 0, 1920, 1080, true}, {0, 0, 3840, 1080}, R"({"x":true,"y":0.5})", std::nullopt},
  };
  for (const auto& c : cases) {
    Json event = parsed(c.event);
    event["k"] = "m";
    EXPECT_EQ(pointer_to_absolute(c.monitor, c.desktop, *read_input_event(event)), c.expected) << c.event;
  }
}

TEST_F(Inject, MovesOnTheChosenMonitorOrThePrimaryOne) {
  EXPECT_EQ(inject(R"([{"k":"m","x":1,"y":1}])", 0), 1u);
  EXPECT_EQ(inject(R"([{"k":"m","x":1,"y":1}])", 7), 1u);  // no monitor 7: the primary one
  EXPECT_EQ(inject(R"([{"k":"m","x":0.5}])", 0), 0u);  // no position: nothing sent
  EXPECT_EQ(desktop.input_calls, (std::vector<std::vector<InputRecord>>{
                                     {mouse_record(ABSOLUTE_MOVE, 65535, 62134)},
                                     {mouse_record(ABSOLUTE_MOVE, 39313, 65535)}}));
  desktop.monitor_list.clear();
  EXPECT_EQ(inject(R"([{"k":"m","x":1,"y":1},{"k":"rel"}])"), 0u);
}

TEST_F(Inject, ButtonsMoveFirstThenPressAndAreRemembered) {
  const struct {
    const char* event;
    unsigned counted;
    std::vector<InputRecord> sent;
  } cases[] = {
      {R"({"k":"d","x":0,"y":0,"b":0})", 1, {mouse_record(ABSOLUTE_MOVE, 0, 0), mouse_record(MOUSE_LEFT_DOWN)}},
      {R"({"k":"u","b":0})", 1, {mouse_record(MOUSE_LEFT_UP)}},
      {R"({"k":"d","b":1})", 1, {mouse_record(MOUSE_MIDDLE_DOWN)}},
      {R"({"k":"u","b":1})", 1, {mouse_record(MOUSE_MIDDLE_UP)}},
      {R"({"k":"d","b":2})", 1, {mouse_record(MOUSE_RIGHT_DOWN)}},
      {R"({"k":"u","b":2})", 1, {mouse_record(MOUSE_RIGHT_UP)}},
      {R"({"k":"d","b":3})", 1, {mouse_record(MOUSE_X_DOWN, 0, 0, X_BUTTON_1)}},
      {R"({"k":"u","b":4})", 1, {mouse_record(MOUSE_X_UP, 0, 0, X_BUTTON_2)}},
      // A malformed button is the left one.
      {R"({"k":"d","b":-1})", 1, {mouse_record(MOUSE_LEFT_DOWN)}},
      {R"({"k":"u","b":2.0})", 1, {mouse_record(MOUSE_LEFT_UP)}},
      {R"({"k":"u","b":"2"})", 1, {mouse_record(MOUSE_LEFT_UP)}},
      // No such button: the pointer still moves, but the event does not count.
      {R"({"k":"d","x":0,"y":0,"b":7})", 0, {mouse_record(ABSOLUTE_MOVE, 0, 0)}},
  };
  for (const auto& c : cases) {
    desktop.input_calls.clear();
    EXPECT_EQ(inject((std::string("[") + c.event + "]").c_str()), c.counted) << c.event;
    EXPECT_EQ(desktop.all_input(), c.sent) << c.event;
  }
  EXPECT_TRUE(released().empty());  // every press above was matched by a release
}

TEST_F(Inject, WheelAmountsAreClamped) {
  const struct {
    const char* event;
    std::vector<InputRecord> sent;
  } cases[] = {
      {R"({"k":"w","dy":5000})", {mouse_record(MOUSE_WHEEL, 0, 0, 2400)}},
      {R"({"k":"w","dy":-120,"dx":0})", {mouse_record(MOUSE_WHEEL, 0, 0, -120)}},
      {R"({"k":"w","dy":-9000,"dx":240})", {mouse_record(MOUSE_WHEEL, 0, 0, -2400), mouse_record(MOUSE_HWHEEL, 0, 0, 240)}},
      {R"({"k":"w","dx":-9223372036854775808})", {mouse_record(MOUSE_HWHEEL, 0, 0, -2400)}},
      {R"({"k":"w","dy":0,"dx":0})", {}},
      {R"({"k":"w","dy":1.5,"dx":"3"})", {}},
      {R"({"k":"w","dy":9223372036854775808})", {}},  // beyond 64 bits signed
  };
  for (const auto& c : cases) {
    desktop.input_calls.clear();
    EXPECT_EQ(inject((std::string("[") + c.event + "]").c_str()), 1u) << c.event;  // counted even when empty
    EXPECT_EQ(desktop.all_input(), c.sent) << c.event;
  }
}

TEST_F(Inject, TextBecomesUnicodeKeystrokesInOneCall) {
  const auto unicode = [](std::uint16_t unit) {
    return std::vector<InputRecord>{key_record(0, unit, KEY_UNICODE), key_record(0, unit, KEY_UNICODE | KEY_UP)};
  };
  const auto join = [](std::initializer_list<std::vector<InputRecord>> parts) {
    std::vector<InputRecord> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<InputRecord> enter = {key_record(0, 0x1C, KEY_SCANCODE), key_record(0, 0x1C, KEY_SCANCODE | KEY_UP)};

  EXPECT_EQ(inject(R"([{"k":"t","s":"a\r\nb"}])"), 1u);
  ASSERT_EQ(desktop.input_calls.size(), 1u);
  EXPECT_EQ(desktop.input_calls[0], join({unicode('a'), enter, unicode('b')}));

  desktop.input_calls.clear();
  EXPECT_EQ(inject(R"([{"k":"t","s":"\ud83d\ude00é"}])"), 1u);  // 😀 as a surrogate pair, high first
  ASSERT_EQ(desktop.input_calls.size(), 1u);
  EXPECT_EQ(desktop.input_calls[0], join({unicode(0xD83D), unicode(0xDE00), unicode(0xE9)}));

  desktop.input_calls.clear();
  EXPECT_EQ(inject(R"([{"k":"t","s":"\r\r"},{"k":"t","s":""},{"k":"t"},{"k":"t","s":5}])"), 1u);
  EXPECT_TRUE(desktop.input_calls.empty());
}

TEST_F(Inject, TextIsCutAt4000Characters) {
  // 5000 characters, each two UTF-16 units: only the first 4000 characters are typed.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "\xF0\x9F\x98\x80";
  Json events = Json::array({Json::object({{"k", "t"}, {"s", text}})});
  EXPECT_EQ(inject_input_events(events, 0, desktop), 1u);
  ASSERT_EQ(desktop.input_calls.size(), 1u);
  EXPECT_EQ(desktop.input_calls[0].size(), 4000u * 4);
}

TEST_F(Inject, KeysByScanCodeOrVirtualKeyAreRememberedUntilReleased) {
  EXPECT_EQ(inject(R"([{"k":"kd","c":"ShiftLeft"},{"k":"kd","c":"ShiftLeft"},{"k":"ku","c":"ShiftLeft"}])"), 3u);
  EXPECT_EQ(desktop.all_input(), (std::vector<InputRecord>{key_record(0, 0x2A, KEY_SCANCODE),
                                                           key_record(0, 0x2A, KEY_SCANCODE),
                                                           key_record(0, 0x2A, KEY_SCANCODE | KEY_UP)}));
  EXPECT_TRUE(released().empty());

  desktop.input_calls.clear();
  EXPECT_EQ(inject(R"([{"k":"kd","c":"Pause"},{"k":"kd","c":"ArrowUp"},{"k":"kd","c":"Lang1"},{"k":"ku","c":""}])"), 2u);
  EXPECT_EQ(desktop.all_input(), (std::vector<InputRecord>{key_record(0x13, 0, 0),
                                                           key_record(0, 0x48, KEY_SCANCODE | KEY_EXTENDED)}));
  EXPECT_EQ(released(), (std::vector<InputRecord>{key_record(0x13, 0, KEY_UP),
                                                  key_record(0, 0x48, KEY_SCANCODE | KEY_EXTENDED | KEY_UP)}));
}

TEST_F(Inject, ReleaseLetsGoOfKeysOldestFirstThenButtons) {
  EXPECT_EQ(inject(R"([{"k":"d","b":2},{"k":"kd","c":"KeyA"},{"k":"d","b":0},{"k":"kd","c":"ControlRight"},)"
                   R"({"k":"kd","c":"KeyA"},{"k":"d","b":3}])"),
            6u);
  desktop.input_calls.clear();
  EXPECT_EQ(inject(R"([{"k":"rel"}])"), 1u);
  EXPECT_EQ(desktop.all_input(), (std::vector<InputRecord>{key_record(0, 0x1D, KEY_SCANCODE | KEY_EXTENDED | KEY_UP),
                                                           key_record(0, 0x1E, KEY_SCANCODE | KEY_UP),
                                                           mouse_record(MOUSE_LEFT_UP), mouse_record(MOUSE_RIGHT_UP)}));
  EXPECT_TRUE(released().empty());
}

TEST_F(Inject, OnlyTheFirst400ElementsAreLookedAt) {
  Json events = Json::array();
  for (int i = 0; i < 10; ++i) events.push_back(i % 2 ? Json("m") : Json::object({{"k", 1}}));  // skipped
  for (int i = 0; i < 440; ++i) events.push_back(Json::object({{"k", "m"}, {"x", 0.5}, {"y", 0.5}}));
  EXPECT_EQ(inject_input_events(events, 0, desktop), 390u);
  EXPECT_EQ(desktop.input_calls.size(), 390u);
  EXPECT_EQ(inject_input_events(parsed(R"({"k":"m","x":0,"y":0})"), 0, desktop), 0u);  // not an array
  EXPECT_EQ(inject(R"([{"k":"zz"},{"x":0,"y":0},null,[],{"k":"rel"}])"), 1u);
}

TEST(InputBatch, ReadsTheMonitorAndTheEvents) {
  EXPECT_EQ(read_input_batch(parsed(R"({"mon":2,"ev":[1]})")).mon, 2u);
  EXPECT_EQ(read_input_batch(parsed(R"({"mon":2,"ev":[1]})")).ev, parsed("[1]"));
  for (const char* body : {R"({"mon":-1})", R"({"mon":1.5})", R"({"mon":"1"})", R"({})", "[]"}) {
    EXPECT_EQ(read_input_batch(parsed(body)).mon, 0u) << body;
    EXPECT_TRUE(read_input_batch(parsed(body)).ev.is_null()) << body;
  }
}

namespace {

// One full-HD monitor, nothing held and nothing recorded yet.
void use_one_monitor(FakeDesktop& desktop) {
  desktop.monitor_list = {{"DISPLAY1", 0, 0, 1920, 1080, true}};
  desktop.desktop_rect = {0, 0, 1920, 1080};
  release_all_input(desktop);
  desktop.input_calls.clear();
}

// A desktop whose first SendInput call waits until the test lets it go on.
class GatedDesktop : public FakeDesktop {
 public:
  void send_input(std::span<const InputRecord> records) override {
    std::unique_lock lock(mutex_);
    if (!entered_) {
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return opened_; });
    }
    FakeDesktop::send_input(records);
  }
  void wait_until_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    opened_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, opened_ = false;
};

}  // namespace

// Control withdrawn while a batch is being typed: the release waits for the batch, so nothing
// the batch presses stays held.
TEST(InjectConcurrency, ReleaseDuringABatchLeavesNothingHeld) {
  GatedDesktop desktop;
  use_one_monitor(desktop);

  std::thread batch([&] {
    inject_input_events(parsed(R"([{"k":"kd","c":"KeyA"},{"k":"d","b":0},{"k":"kd","c":"KeyB"}])"), 0, desktop);
  });
  desktop.wait_until_entered();
  std::atomic<bool> released{false};
  std::thread release([&] {
    release_all_input(desktop);
    released = true;
  });
  // Give a release that did not wait the time to finish before the batch goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(released) << "the release ran in the middle of the batch";
  desktop.open();
  batch.join();
  release.join();

  EXPECT_EQ(desktop.all_input(), (std::vector<InputRecord>{
                                     key_record(0, 0x1E, KEY_SCANCODE), mouse_record(MOUSE_LEFT_DOWN),
                                     key_record(0, 0x30, KEY_SCANCODE), key_record(0, 0x1E, KEY_SCANCODE | KEY_UP),
                                     key_record(0, 0x30, KEY_SCANCODE | KEY_UP), mouse_record(MOUSE_LEFT_UP)}));
}

// The permission is asked under the lock that releases take: a release cannot run between the
// check and the batch, and a refused batch sends nothing.
TEST(InjectConcurrency, PermissionIsAskedWhileNoReleaseCanRun) {
  FakeDesktop desktop;
  use_one_monitor(desktop);
  const Json events = parsed(R"([{"k":"kd","c":"KeyA"}])");

  EXPECT_EQ(inject_input_events_if([] { return false; }, events, 0, desktop), std::nullopt);
  EXPECT_TRUE(desktop.all_input().empty());

  std::atomic<bool> released{false};
  std::thread release;
  const auto performed = inject_input_events_if(
      [&] {
        release = std::thread([&] {
          release_all_input(desktop);
          released = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !released;  // a release that got through would be seen here
      },
      events, 0, desktop);
  release.join();
  EXPECT_EQ(performed, 1u);
  // The release came after the batch and let go of its key.
  EXPECT_EQ(desktop.all_input(), (std::vector<InputRecord>{key_record(0, 0x1E, KEY_SCANCODE),
                                                           key_record(0, 0x1E, KEY_SCANCODE | KEY_UP)}));
}
