#include "session/session_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "session/session_history.h"
#include "sys/file_io.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"

namespace {

// A registry with a clock the test sets and effects that are only recorded. Each effect also
// asks the registry something, which would deadlock were the lock still held.
struct TestRegistry {
  SessionRegistry registry;
  double clock = 1000;
  std::vector<std::string> effects;

  TestRegistry() {
    test_data_dir();
    remove_data_files({"sesiones.jsonl"});
    registry.now = [this] { return clock; };
    auto record = [this](const char* name) {
      return [this, name] {
        session_count(registry);
        effects.push_back(name);
      };
    };
    registry.effects = {record("release"), record("restore"), record("close")};
  }

  // The registry as one line: sessions by key, then calls by key.
  std::string state() {
    std::map<std::string, std::string> lines;
    std::lock_guard lock(registry.mutex);
    for (const auto& [k, e] : registry.sessions) {
      lines["s " + k] = e.rol + "/" + e.con + "/" + e.id + (e.control ? "/control" : "");
    }
    for (const auto& [k, name] : registry.calls) lines["c " + k] = name;
    std::string out;
    for (const auto& [k, v] : lines) out += (out.empty() ? "" : "; ") + k + "=" + v;
    return out;
  }

  std::string take_effects() {
    std::string out;
    for (const auto& e : effects) out += (out.empty() ? "" : " ") + e;
    effects.clear();
    return out;
  }
};

// The log entries written since `tail` began, without their time stamps, joined by " | ".
std::string logged(const LogTail& tail) {
  std::string out, text = tail.text();
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    out += (out.empty() ? "" : " | ") + text.substr(begin + 20, end - begin - 20);
    begin = end + 1;
  }
  return out;
}

std::vector<Json> history_lines() {
  std::vector<Json> lines;
  const std::string text = read_file(session_history_path()).value_or("");
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(*parse_json(text.substr(begin, end - begin)));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

// One walk through the reports the page sends, with the registry, the desktop effects, the
// control guard and the log after each.
TEST(SessionRegistry, ReportsAndTheStateAfterEach) {
  TestRegistry t;
  struct Step {
    const char* route;  // "sesion" or "llamada"
    const char* body;
    const char* state;
    const char* effects;
    bool control;
    const char* log;
  } steps[] = {
      // A host session without a key is registered under its role.
      {"sesion", R"({"activa":true,"rol":"host","con":"Ana","id":"123 456 789","control":true})",
       "s host=host/Ana/123456789/control", "", true,
       "[SESION] Empieza: recibo soporte de Ana 123456789"},
      {"sesion", R"({"activa":true,"rol":"host","con":"Ana","id":"123 456 789","control":false})",
       "s host=host/Ana/123456789", "release", false, "[SESION] Control pausado"},
      {"sesion", R"({"activa":true,"rol":"host","con":"Ana","id":"123 456 789","control":true})",
       "s host=host/Ana/123456789/control", "", true, "[SESION] Control permitido"},
      {"sesion", R"({"activa":true,"rol":"host","con":"Ana","id":"123 456 789","control":true})",
       "s host=host/Ana/123456789/control", "", true, ""},
      // A report without con or id empties them; a "tech" report keeps the role but not control.
      {"sesion", R"({"activa":true,"rol":"tech","k":"host","control":true})", "s host=host//",
       "release", false, "[SESION] Control pausado"},
      {"sesion", R"({"activa":true,"rol":"host","con":"Ana","control":true})",
       "s host=host/Ana//control", "", true, "[SESION] Control permitido"},
      // Technician sessions never hold control; names lose control characters, IDs keep digits.
      {"sesion", R"({"activa":true,"rol":"tech","k":"t1","control":true,"con":"Lu\u0007is\n\u0085X","id":"98-7a"})",
       "s host=host/Ana//control; s t1=tech/LuisX/987", "", true,
       "[SESION] Empieza: doy soporte a LuisX 987"},
      {"sesion", R"({"activa":true,"rol":"Host","k":"t2"})",
       "s host=host/Ana//control; s t1=tech/LuisX/987; s t2=tech//", "", true,
       "[SESION] Empieza: doy soporte a  "},
      // Ending a technician session leaves the desktop alone.
      {"sesion", R"({"activa":false,"k":"t1"})", "s host=host/Ana//control; s t2=tech//", "", true,
       "[SESION] Termina (di soporte) con LuisX 987 · 0 s"},
      {"sesion", R"({"activa":false,"k":"nadie"})", "s host=host/Ana//control; s t2=tech//", "",
       true, ""},
      // Calls: keyed by k (even ""), else tipo, else "grupo"; they never touch control.
      {"llamada", R"({"activa":true,"k":"","tipo":"linea","con":"Eva"})",
       "c =Eva; s host=host/Ana//control; s t2=tech//", "", true, "[LLAMADA] empieza "},
      {"llamada", R"({"activa":true,"tipo":"linea","con":"Eva\n"})",
       "c =Eva; c linea=Eva\n; s host=host/Ana//control; s t2=tech//", "", true,
       "[LLAMADA] empieza linea"},
      {"llamada", R"({"activa":true,"k":5,"tipo":7,"con":"G"})",
       "c =Eva; c grupo=G; c linea=Eva\n; s host=host/Ana//control; s t2=tech//", "", true,
       "[LLAMADA] empieza grupo"},
      {"llamada", R"({"activa":true,"con":"H"})",
       "c =Eva; c grupo=H; c linea=Eva\n; s host=host/Ana//control; s t2=tech//", "", true, ""},
      {"llamada", R"({"activa":false,"tipo":"linea"})",
       "c =Eva; c grupo=H; s host=host/Ana//control; s t2=tech//", "", true,
       "[LLAMADA] termina linea"},
      {"llamada", R"({"activa":false,"k":"linea"})",
       "c =Eva; c grupo=H; s host=host/Ana//control; s t2=tech//", "", true, ""},
      // A key with a line break cannot forge a log entry.
      {"llamada", R"({"activa":true,"k":"x\n2026-01-01 00:00:00 falso"})",
       "c =Eva; c grupo=H; c x\n2026-01-01 00:00:00 fa=; s host=host/Ana//control; s t2=tech//", "",
       true, "[LLAMADA] empieza x2026-01-01 00:00:00 fa"},
      {"llamada", R"({"activa":false,"k":"x\n2026-01-01 00:00:00 falso"})",
       "c =Eva; c grupo=H; s host=host/Ana//control; s t2=tech//", "", true,
       "[LLAMADA] termina x2026-01-01 00:00:00 fa"},
      // Keys are cut to 24 characters (not bytes).
      {"sesion", R"({"activa":true,"rol":"host","k":"ñññññññññññññññññññññññññ","control":true})",
       "c =Eva; c grupo=H; s host=host/Ana//control; s t2=tech//; "
       "s ññññññññññññññññññññññññ=host///control",
       "", true, "[SESION] Empieza: recibo soporte de  "},
      // Ending one of two host sessions leaves the desktop as it is; the last one puts it back.
      {"sesion", R"({"activa":false,"k":"ññññññññññññññññññññññññ"})",
       "c =Eva; c grupo=H; s host=host/Ana//control; s t2=tech//", "", true,
       "[SESION] Termina (recibí soporte) con   · 0 s"},
      // "activa" as text is not the literal true: without a key, every session ends.
      {"sesion", R"({"activa":"true"})", "c =Eva; c grupo=H", "release restore close", false,
       "[SESION] Termina (di soporte) con   · 0 s | "
       "[SESION] Termina (recibí soporte) con Ana  · 0 s"},
      // Fields of the wrong type read as their defaults.
      {"sesion", R"({"activa":true,"rol":"host","con":5,"id":["1"],"control":1})",
       "c =Eva; c grupo=H; s host=host//", "", false, "[SESION] Empieza: recibo soporte de  "},
      // A body that is not an object reads as all defaults: everything ends.
      {"sesion", "[1,2]", "c =Eva; c grupo=H", "release restore close", false,
       "[SESION] Termina (recibí soporte) con   · 0 s"},
      // Ending when nothing is registered changes nothing and logs nothing.
      {"sesion", "{}", "c =Eva; c grupo=H", "", false, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.route) + " " + step.body);
    LogTail tail;
    const Json body = parse_json(step.body).value();
    const Json answer = std::string(step.route) == "sesion" ? session_update(body, t.registry)
                                                            : call_update(body, t.registry);
    EXPECT_EQ(dump_json(answer), R"({"ok":true})");
    EXPECT_EQ(t.state(), step.state);
    EXPECT_EQ(t.take_effects(), step.effects);
    EXPECT_EQ(has_control_permission(t.registry), step.control);
    // Sorting the termination lines: the order in which "end everything" walks is not defined.
    std::string log = logged(tail);
    if (log.find(" | ") != std::string::npos) {
      const std::size_t bar = log.find(" | ");
      const std::string a = log.substr(0, bar), b = log.substr(bar + 3);
      log = a < b ? a + " | " + b : b + " | " + a;
    }
    EXPECT_EQ(log, step.log);
  }
}

TEST(SessionRegistry, EndWritesOneHistoryLineAndLogsTheRoundedDuration) {
  TestRegistry t;
  struct Case {
    const char* rol;
    double length;
    double seconds;
    const char* logged_seconds;
  } cases[] = {
      {"host", 41.5, 42.0, "42"},
      {"tech", 41.49, 41.0, "41"},
      {"host", 0.5, 1.0, "1"},
      {"tech", -30, 0.0, "0"},  // the clock went back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    remove_data_files({"sesiones.jsonl"});
    t.clock = 5000;
    session_update({{"activa", true}, {"rol", c.rol}, {"con", "Ana"}, {"id", "123456789"},
                    {"control", true}},
                   t.registry);
    t.clock = 5000 + c.length;
    LogTail tail;
    const auto ended = session_end(c.rol, t.registry);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->desde, 5000);

    const auto lines = history_lines();
    ASSERT_EQ(lines.size(), 1u);
    const Json& line = lines[0];
    EXPECT_TRUE(std::regex_match(line["fecha"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    const bool host = std::string(c.rol) == "host";
    Json expected = {{"fecha", line["fecha"]}, {"rol", host ? "recibi" : "di"}, {"con", "Ana"},
                     {"id", "123456789"},      {"segundos", c.seconds},        {"control", host}};
    EXPECT_EQ(dump_json(line), dump_json(expected));
    EXPECT_NE(read_file(session_history_path())->find("\"segundos\":" + std::string(c.logged_seconds) + ".0,"),
              std::string::npos);
    EXPECT_EQ(logged(tail), std::string("[SESION] Termina (") +
                                (host ? "recibí soporte" : "di soporte") + ") con Ana 123456789 · " +
                                c.logged_seconds + " s");
  }
  // An unknown key: no line, no log entry.
  LogTail tail;
  EXPECT_FALSE(session_end("nadie", t.registry));
  EXPECT_EQ(history_lines().size(), 1u);
  EXPECT_EQ(tail.text(), "");
}

TEST(SessionRegistry, HistoryWriteFailureStillEndsTheSession) {
  TestRegistry t;
  session_update({{"activa", true}, {"rol", "host"}}, t.registry);
  // A folder where the history file should be: the append fails.
  fs::create_directories(session_history_path());
  session_update({{"activa", false}}, t.registry);
  EXPECT_EQ(t.state(), "");
  EXPECT_EQ(t.take_effects(), "release restore close");
  fs::remove(session_history_path());
}

TEST(SessionRegistry, BusyActivitiesNameSessionsThenCalls) {
  struct Case {
    int sessions, calls;
    std::vector<std::string> busy;
  } cases[] = {
      {0, 0, {}},
      {1, 0, {"la sesión de soporte"}},
      {0, 1, {"la llamada"}},
      {2, 1, {"2 sesiones de soporte", "la llamada"}},
      {1, 3, {"la sesión de soporte", "3 llamadas"}},
      {8, 2, {"8 sesiones de soporte", "2 llamadas"}},
  };
  for (const Case& c : cases) {
    TestRegistry t;
    for (int i = 0; i < c.sessions; ++i) {
      session_update({{"activa", true}, {"k", std::to_string(i)}}, t.registry);
    }
    for (int i = 0; i < c.calls; ++i) {
      call_update({{"activa", true}, {"k", std::to_string(i)}}, t.registry);
    }
    EXPECT_EQ(busy_activities(t.registry), c.busy) << c.sessions << " " << c.calls;
  }
}

TEST(SessionRegistry, SummaryListsSessionsByStartAndShowsTheHostSession) {
  TestRegistry t;
  EXPECT_EQ(dump_json(session_summary(t.registry)),
            R"({"activa":false,"rol":"","control":false,"con":"","lista":[],"llamadas":0})");

  t.clock = 30;
  session_update({{"activa", true}, {"k", "b"}, {"con", "Bea"}, {"id", "2"}}, t.registry);
  t.clock = 10.5;
  session_update({{"activa", true}, {"k", "a"}, {"con", "Al"}}, t.registry);
  EXPECT_EQ(dump_json(session_summary(t.registry)),
            R"({"activa":true,"rol":"tech","control":false,"con":"","lista":[)"
            R"({"k":"a","rol":"tech","con":"Al","id":"","control":false,"desde":10.5},)"
            R"({"k":"b","rol":"tech","con":"Bea","id":"2","control":false,"desde":30.0}],"llamadas":0})");

  t.clock = 20;
  session_update({{"activa", true}, {"rol", "host"}, {"con", "Ana"}, {"control", true}}, t.registry);
  call_update({{"activa", true}}, t.registry);
  call_update({{"activa", true}, {"k", "x"}}, t.registry);
  const Json summary = session_summary(t.registry);
  EXPECT_EQ(summary["rol"], "host");
  EXPECT_EQ(summary["control"], true);
  EXPECT_EQ(summary["con"], "Ana");
  EXPECT_EQ(summary["llamadas"], 2);
  std::vector<std::string> keys;
  for (const Json& item : summary["lista"]) keys.push_back(item["k"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "host", "b"}));
  EXPECT_TRUE(call_active(t.registry));

  // A start time that is not a number is shown as null, and sorted after every number.
  t.clock = NAN;
  session_update({{"activa", true}, {"k", "n"}}, t.registry);
  const Json with_nan = session_summary(t.registry);
  EXPECT_EQ(with_nan["lista"].back()["k"], "n");
  EXPECT_TRUE(with_nan["lista"].back()["desde"].is_null());
}

TEST(SessionRegistry, KeysCountAndTheGuardSeeOnlySessions) {
  TestRegistry t;
  call_update({{"activa", true}}, t.registry);
  EXPECT_EQ(session_count(t.registry), 0u);
  EXPECT_TRUE(call_active(t.registry));
  session_update({{"activa", true}, {"rol", "host"}}, t.registry);
  session_update({{"activa", true}, {"k", "t"}}, t.registry);
  auto keys = session_keys(t.registry);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"host", "t"}));
  EXPECT_EQ(session_count(t.registry), 2u);
  EXPECT_FALSE(has_control_permission(t.registry));  // host without control
}
