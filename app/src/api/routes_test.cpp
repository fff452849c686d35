// The route table of both builds through the router, with requests of the test's own.
#include "api/routes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "api/handlers.h"
#include "base/app_info.h"
#include "embedded_files.h"
#include "http/responses.h"
#include "http/router.h"
#include "manual/manual_reply.h"

namespace {

// Its letters are in lower case, so the same token in capitals can be tried as a wrong one.
const std::string TOKEN = "00112233445566778899aabbccddeeff";

// A request that records its answer; its body is given whole.
class FakeRequest : public HttpRequest {
 public:
  FakeRequest(std::string method, std::string url, HeaderList headers, std::string body = "")
      : method_(std::move(method)), url_(std::move(url)), headers_(std::move(headers)),
        body_(std::move(body)) {}

  std::string_view method() const override { return method_; }
  std::string_view url() const override { return url_; }
  const HeaderList& headers() const override { return headers_; }
  // The limit itself is still allowed: a body of exactly limit bytes is given whole, one byte more
  // gives too_large and no bytes.
  BodyRead read_body(std::size_t limit) override {
    // Counted first, so that a test can tell when the router never asked for the body.
    ++body_reads;
    BodyRead read;
    if (body_.size() > limit) {
      read.too_large = true;
    } else {
      read.bytes = body_;
    }
    return read;
  }
  void send(const HttpAnswer& a) override {
    ++answers;
    answer = a;
  }
  // Only counts the answer: the source is not read, and status and headers are not kept.
  void send_stream(int, const HeaderList&, ByteSource&) override { ++answers; }

  int answers = 0;
  int body_reads = 0;
  HttpAnswer answer;

 private:
  std::string method_, url_;
  HeaderList headers_;
  std::string body_;
};

// Holds only the shared rows, so the tests need no Windows handler. The port, 8800, is the one the
// Host header rows name.
ServerState test_state() {
  return ServerState{TOKEN, "<p>index " + TOKEN + "</p>", {}, 8800, shared_routes()};
}

// Sends one request through the router with a new state each time. What the handlers keep
// elsewhere, such as the mailbox, lives on between calls.
HttpAnswer route(const std::string& method, const std::string& url, HeaderList headers = {},
                 const std::string& body = "") {
  FakeRequest request(method, url, std::move(headers), body);
  route_request(request, test_state());
  // A missing answer would leave the page waiting and a second would overwrite the first here, so
  // exactly one is required.
  EXPECT_EQ(request.answers, 1) << method << " " << url;
  return request.answer;
}

std::vector<std::string> header_names(const HttpAnswer& a) {
  std::vector<std::string> names;
  for (const auto& h : a.headers) names.push_back(h.name + ": " + h.value);
  return names;
}

// Two headers of the answer's own, then the four protective ones. The lists are compared in order,
// so a header added to the answers needs its place here too.
std::vector<std::string> expected_headers(const std::string& type, const std::string& cache) {
  return {"Content-Type: " + type,
          "Cache-Control: " + cache,
          "X-Frame-Options: DENY",
          "Content-Security-Policy: frame-ancestors 'none'",
          "X-Content-Type-Options: nosniff",
          "Referrer-Policy: no-referrer"};
}

}  // namespace

TEST(Responders, PutTheirHeadersBeforeTheFourProtectiveOnes) {
  FakeRequest r("GET", "/", {});
  // Members stay in the order written, b before a, and ñ goes out as it is, not as an escape.
  respond_json(r, Json{{"b", 1}, {"a", "ñ"}});
  EXPECT_EQ(header_names(r.answer), expected_headers("application/json; charset=utf-8", "no-store"));
  EXPECT_EQ(r.answer.status, 200);
  EXPECT_EQ(r.answer.body, "{\"b\":1,\"a\":\"ñ\"}");

  respond_static(r, "PNG", "image/png");
  EXPECT_EQ(header_names(r.answer), expected_headers("image/png", "max-age=86400"));
  EXPECT_EQ(r.answer.body, "PNG");

  respond_plain(r, "", "text/plain", 405);
  EXPECT_EQ(header_names(r.answer), expected_headers("text/plain", "no-store"));
  EXPECT_EQ(r.answer.status, 405);

  HeaderList stream = {make_header("Content-Type", "application/octet-stream"),
                       make_header("Cache-Control", "no-store"), make_header("X-Hz", "48000")};
  with_security_headers(stream);
  // Three headers of its own and four added make 7, so the protective ones begin at index 3 and
  // end at 6.
  ASSERT_EQ(stream.size(), 7u);
  EXPECT_EQ(stream[2].name, "X-Hz");
  EXPECT_EQ(stream[3].name, "X-Frame-Options");
  EXPECT_EQ(stream[6].name, "Referrer-Policy");
}

// Runs a table of requests through the router and checks status, headers and body of each. The
// rows also fix the order of the checks: a cross-site PUT gets 403 and not 405, so the local gate
// comes before the method, and an unknown POST path without a token gets 403, so the token comes
// before the path.
TEST(Router, AnswersEachCaseOfTheGateMethodsAndToken) {
  const HeaderList token = {{"X-Token", TOKEN}};
  struct Case {
    const char* method;
    std::string url;
    HeaderList headers;
    int status;
    std::string type;
    std::string body;
  };
  const std::string html = "text/html; charset=utf-8";
  const std::string js = "text/javascript; charset=utf-8";
  const std::string json = "application/json; charset=utf-8";
  // This and the token refusal go out as plain "application/json", while the handlers' answers add
  // the charset, so the rows name the two types apart.
  const std::string not_found = R"({"error":"no encontrado"})";
  const std::string bad_token = R"({"ok":false,"msg":"token inválido"})";
  // A POST to an unknown path, or to one that exists only for GET such as /api/version, gets this
  // with status 200.
  const std::string unknown = R"({"ok":false,"msg":"acción desconocida"})";
  // Of two t parameters the first counts, so t=x&t=TOKEN is refused, while a right x-token header
  // after a wrong X-Token is accepted. In the manual rows e%6E is decoded to "en", but "EN" falls
  // back to Spanish.
  const Case cases[] = {
      {"GET", "/", {{"Host", "127.0.0.1:8800"}}, 200, html, test_state().index_page},
      {"GET", "/index.html", {}, 200, html, test_state().index_page},
      {"GET", "/app.js?v=2", {}, 200, js, std::string(APP_JS)},
      {"GET", "/i18n.js", {}, 200, js, std::string(I18N_JS)},
      {"GET", "/favicon.ico", {}, 200, "image/x-icon", std::string(APP_ICON)},
      {"GET", "/img/emblema.png", {}, 200, "image/png", std::string(IMG_EMBLEM)},
      {"GET", "/img/emblema-512.png?x", {}, 200, "image/png", std::string(IMG_EMBLEM_512)},
      {"GET", "/font/semi.woff2", {}, 200, "font/woff2", std::string(FONT_SEMI)},
      {"GET", "/font/bold.woff2", {}, 200, "font/woff2", std::string(FONT_BOLD)},
      {"GET", "/INDEX.HTML", {}, 404, "application/json", not_found},
      {"GET", "/index.html/", {}, 404, "application/json", not_found},
      {"GET", "/api/version", {}, 200, json,
       R"({"version":")" + std::string(APP_VERSION) + R"(","app":"vantrisupport"})"},
      {"GET", "/api/nada", {}, 404, "application/json", not_found},
      {"GET", "/api/manual?lang=en", {}, 200, json, dump_json(manual_json("en"))},
      {"GET", "/api/manual?x=1&lang=e%6E", {}, 200, json, dump_json(manual_json("en"))},
      {"GET", "/api/manual", {}, 200, json, dump_json(manual_json("es"))},
      {"GET", "/api/manual?lang=EN", {}, 200, json, dump_json(manual_json("es"))},
      {"GET", "/manual/imprimir?lang=en", {}, 200, html, manual_print_page("en")},
      {"GET", "/manual/imprimir", {}, 200, html, manual_print_page("es")},
      {"GET", "/manual/imprimir/", {}, 404, "application/json", not_found},
      {"GET", "/api/update", {}, 200, json, "null"},  // before start-up made the update state
      {"POST", "/api/update", token, 200, json, R"({"ok":false})"},
      {"GET", "/", {{"Host", "192.168.1.5:8800"}}, 403, "text/plain", "solo local"},
      {"GET", "/", {{"Host", "[::1]"}}, 403, "text/plain", "solo local"},
      {"PUT", "/", {{"Sec-Fetch-Site", "cross-site"}}, 403, "text/plain", "solo local"},
      {"PUT", "/", {}, 405, "text/plain", ""},
      {"HEAD", "/", {}, 405, "text/plain", ""},
      {"OPTIONS", "/api/version", {}, 405, "text/plain", ""},
      {"get", "/", {}, 405, "text/plain", ""},
      {"POST", "/api/nada", {}, 403, "application/json", bad_token},
      {"POST", "/api/nada", {{"X-Token", "00112233445566778899AABBCCDDEEFF"}}, 403,
       "application/json", bad_token},
      {"POST", "/api/nada", {{"X-Token", "x"}, {"x-token", TOKEN}}, 200, json, unknown},
      {"POST", "/api/nada", {{"X-Token", TOKEN}, {"Origin", "null"}}, 403, "text/plain",
       "solo local"},
      {"POST", "/api/version", token, 200, json, unknown},
      {"GET", "/captura?n=2", {}, 403, "application/json", "{}"},
      {"GET", "/captura?t=" + TOKEN.substr(1), {}, 403, "application/json", "{}"},
      {"GET", "/api/audio", {}, 403, "application/json", "{}"},
      {"GET", "/api/audio?t=x&t=" + TOKEN, {}, 403, "application/json", "{}"},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = route(c.method, c.url, c.headers);
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.url;
    // The icon, pictures and fonts are kept for a day; everything else is never stored.
    const bool kept = c.type.starts_with("image/") || c.type.starts_with("font/");
    EXPECT_EQ(header_names(a), expected_headers(c.type, kept ? "max-age=86400" : "no-store"))
        << c.method << " " << c.url;
    EXPECT_EQ(a.body, c.body) << c.method << " " << c.url;
  }
}

// A right t in the query opens the page. The token must stand inside a content attribute, and no
// mark may be left unfilled.
TEST(Router, FillsTheCapturePageWithTheToken) {
  const HttpAnswer a = route("GET", "/captura?n=2&t=" + TOKEN);
  EXPECT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("content=\"" + TOKEN + "\""), std::string::npos);
  EXPECT_EQ(a.body.find("__TOKEN__"), std::string::npos);
}

TEST(Router, ReadsNoBodyWithoutTheTokenAndRefusesAnOversizedBody) {
  FakeRequest refused("POST", "/api/nada", {}, "{}");
  route_request(refused, test_state());
  EXPECT_EQ(refused.body_reads, 0);

  // The limit is 1024 × 1024 = 1048576 bytes. This body is one byte over it and is refused for its
  // size; the next, exactly at the limit, gets as far as the unknown action answer.
  FakeRequest big("POST", "/api/nada", {{"X-Token", TOKEN}}, std::string(1048577, ' '));
  route_request(big, test_state());
  EXPECT_EQ(big.answer.body, R"({"ok":false,"msg":"La petición es demasiado grande."})");

  FakeRequest largest("POST", "/api/nada", {{"X-Token", TOKEN}}, std::string(1048576, ' '));
  route_request(largest, test_state());
  EXPECT_EQ(largest.answer.body, R"({"ok":false,"msg":"acción desconocida"})");

  // A document of more members than any route reads never reaches the route.
  std::string members = "{";
  // i runs from 0 to 64, which makes 65 members, {"k0":0,"k1":0 and so on; the first takes no
  // comma.
  for (int i = 0; i <= 64; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  FakeRequest wide("POST", "/api/sesion", {{"X-Token", TOKEN}}, members + "}");
  route_request(wide, test_state());
  EXPECT_EQ(wide.answer.body, R"({"ok":false,"msg":"La petición tiene demasiados elementos."})");
}

TEST(Router, TheExitRouteAnswersBeforeTheExitBegins) {
  FakeRequest request("POST", "/api/salir", {{"X-Token", TOKEN}}, "{}");
  std::promise<int> answers_when_exiting;
  ServerState state = test_state();
  // Notes how many answers had been sent when the exit began: 1 means the page was answered first,
  // 0 would mean the program could end with the page still waiting.
  state.on_exit = [&] { answers_when_exiting.set_value(request.answers); };
  route_request(request, state);
  EXPECT_EQ(request.answer.body, R"({"ok":true})");
  auto exiting = answers_when_exiting.get_future();
  // The exit runs on a thread of its own, so the test waits for it, at most 20 seconds. The
  // callback uses this test's locals, which must live until it has run.
  ASSERT_EQ(exiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(exiting.get(), 1);
}

// Counts out of range go to the nearest end: 40 gives 16 and 0 gives 1. The text "3", the fraction
// 2.5, the negative -2 and a body that is no object all give 1.
TEST(CaptureRoutes, ScreenNumbersAreHeldWithinOneToSixteen) {
  struct Case {
    const char* body;
    unsigned screen;
  };
  const Case cases[] = {
      {R"({})", 1},           {R"({"pantalla":0})", 1},   {R"({"pantalla":3})", 3},
      {R"({"pantalla":16})", 16}, {R"({"pantalla":40})", 16}, {R"({"pantalla":-2})", 1},
      {R"({"pantalla":"3"})", 1}, {R"({"pantalla":2.5})", 1}, {R"([3])", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_screen(*parse_json(c.body)), c.screen) << c.body;
}

// Goes through the real handlers and one shared mailbox. "off":"si" is a text and not true, so
// that row asks for a capture, which here fails for want of a browser. A post without m leaves a
// null in the mailbox, which the later read shows; an unknown or missing name is refused.
TEST(CaptureRoutes, AnswerThroughTheRouter) {
  const HeaderList token = {{"X-Token", TOKEN}};
  struct Case {
    const char* path;
    const char* body;
    const char* answer;
  };
  // In order: each case may see what the ones before left in the mailbox.
  const Case cases[] = {
      {"/api/captura", R"({"off":true})", R"({"ok":true})"},
      {"/api/captura", R"({"off":"si","pantalla":2})", R"({"ok":false,"msg":"sin navegador"})"},
      {"/api/buzon/poner", R"({"a":"main","m":{"t":"offer","sdp":"v=0"}})", R"({"ok":true})"},
      {"/api/buzon/poner", R"({"a":"main"})", R"({"ok":true})"},
      {"/api/buzon/poner", R"({"a":"otro","m":1})", R"({"ok":false})"},
      {"/api/buzon/poner", R"({"m":1})", R"({"ok":false})"},
      {"/api/buzon/leer", R"({"de":"main"})", R"({"ok":true,"m":[{"t":"offer","sdp":"v=0"},null]})"},
      {"/api/buzon/leer", R"({"de":5})", R"({"ok":false,"m":[]})"},
      {"/api/buzon/poner", R"({"a":"cap","m":"x"})", R"({"ok":true})"},
      {"/api/captura", R"({"off":true})", R"({"ok":true})"},  // empties the mailbox
      {"/api/buzon/poner", R"({"a":"cap","m":"y"})", R"({"ok":true})"},
      {"/api/buzon/leer", R"({"de":"cap"})", R"({"ok":true,"m":["y"]})"},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = route("POST", c.path, token, c.body);
    EXPECT_EQ(a.body, c.answer) << c.path << " " << c.body;
  }
}
