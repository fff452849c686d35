/*
 * Runs one blocking GET through three nested WinHTTP handles: session, connection and request.
 * `http_get` checks the URL first, then puts the time-outs, TLS versions and callback on the
 * session before opening the other two, because the request takes those settings over when it is
 * created. The body then goes to the sink or into the response. Failures are described from two
 * per-thread values, the last error and the TLS failure flags, so the text must be built on the
 * thread that made the call.
 */
#include "http_get.h"

#include <windows.h>
#include <winhttp.h>

#include "sys/wide.h"
#include "web/network_error.h"
#include "web/secure_failure.h"
#include "web/url.h"

namespace {

struct InternetHandle {
  HINTERNET h = nullptr;
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    std::swap(h, other.h);
    return *this;
  }
  // The handles in `http_get` are locals, so they close in reverse order: request, connection,
  // session.
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

HINTERNET open_root(const std::wstring& agent) {
  HINTERNET root = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
  // Older Windows does not know the automatic proxy mode and fails the first open, so the default
  // proxy mode is tried next.
  if (!root) {
    root = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
  }
  return root;
}

void prepare_root(HINTERNET root, std::uint32_t timeout_ms) {
  const int t = static_cast<int>(timeout_ms);
  WinHttpSetTimeouts(root, t, t, t, t);
  // The four above leave the wait for the answer's headers unbounded in some WinHTTP versions:
  // a server that accepts and never answers would hold the caller forever.
  DWORD response_timeout = timeout_ms;
  WinHttpSetOption(root, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout, sizeof response_timeout);
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  // A system that does not know the TLS 1.3 flag rejects the whole mask, so 1.2 is then set alone.
  if (!WinHttpSetOption(root, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(root, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }
  // Flags left by this thread's previous request would otherwise be blamed for a new failure.
  clear_secure_failure_flags();
  WinHttpSetStatusCallback(root, secure_failure_callback, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
}

std::uint16_t status_code(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    // Zero does not fail the call: `http_get` goes on to read the body.
    return 0;
  }
  return static_cast<std::uint16_t>(status);
}

// Reads the body into `response` or hands it to the sink; false on a failed read.
bool read_body(HINTERNET request, const ChunkSink& sink, HttpResponse& response) {
  std::string piece(HTTP_PIECE_BYTES, '\0');
  while (true) {
    DWORD got = 0;
    if (!WinHttpReadData(request, piece.data(), static_cast<DWORD>(piece.size()), &got)) return false;
    // Zero bytes marks the end of the body, so the sink never sees an empty piece.
    if (got == 0) return true;
    const std::string_view data(piece.data(), got);
    if (sink) {
      if (!sink(data)) return true;
    } else {
      response.body.append(data);
      // Checked after appending, so the body can pass the cap by up to one piece: at most
      // 67,108,864 + 65,536 = 67,174,400 bytes.
      if (response.body.size() > HTTP_BODY_CAP) return true;
    }
  }
}

}  // namespace

std::string network_error_text() {
  return network_error_description(GetLastError(), secure_failure_flags());
}

Result<HttpResponse> http_get(const std::string& url, const std::vector<HeaderPair>& headers,
                              std::uint32_t timeout_ms, const ChunkSink& sink) {
  const auto parts = split_url(url);
  if (!parts) return Result<HttpResponse>::fail(parts.error);
  using Fail = Result<HttpResponse>;

  // Every failure's text is taken where it happens, before a handle closes: closing can
  // overwrite the thread's last error.
  InternetHandle root(open_root(to_wide(agent_name(headers))));
  if (!root.h) return Fail::fail(network_error_text());
  prepare_root(root.h, timeout_ms);

  InternetHandle connection(WinHttpConnect(root.h, to_wide(parts.value->host).c_str(), parts.value->port, 0));
  if (!connection.h) return Fail::fail(network_error_text());
  InternetHandle request(WinHttpOpenRequest(connection.h, L"GET", to_wide(parts.value->path).c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            parts.value->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request.h) return Fail::fail(network_error_text());

  const std::wstring extra = to_wide(extra_header_block(headers));
  // A length of -1 makes WinHTTP measure the zero-terminated header text itself. If sending fails,
  // the receive is skipped and the last error is still the send's.
  if (!WinHttpSendRequest(request.h, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                          extra.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    return Fail::fail(network_error_text());
  }

  HttpResponse response;
  response.status = status_code(request.h);
  if (!read_body(request.h, sink, response)) return Fail::fail(network_error_text());
  if (sink) response.body.clear();
  return Result<HttpResponse>::ok(std::move(response));
}
