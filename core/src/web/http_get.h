// The program's one client for outbound HTTP(S): a blocking GET over WinHTTP with the system's
// proxy settings, TLS 1.2 or 1.3 and one time-out for every phase.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "web/request_headers.h"

struct HttpResponse {
  std::string body;          // empty when a sink took the pieces
  std::uint16_t status = 0;  // as the server answered (404 and 500 too); 0 when unreadable
};

// Receives the body piece by piece (each at most 64 KiB, never empty); false stops reading.
using ChunkSink = std::function<bool(std::string_view piece)>;

// Body pieces and the cap of a body kept in memory.
inline constexpr std::size_t HTTP_PIECE_BYTES = 65536;
inline constexpr std::size_t HTTP_BODY_CAP = 64u * 1024 * 1024;

// GET `url` with the headers (a "User-Agent" among them names the agent and is not sent twice).
// `timeout_ms` bounds each phase: name lookup, connection, sending, the wait for the answer and
// each read. Without a sink the body is kept, up to 64 MiB (reading stops past it). Fails with
// "URL no válida" before any traffic, or with network_error_text.
Result<HttpResponse> http_get(const std::string& url, const std::vector<HeaderPair>& headers,
                              std::uint32_t timeout_ms, const ChunkSink& sink = {});

// The Spanish description of the calling thread's last WinHTTP failure, with the TLS failure
// flags of its last request.
std::string network_error_text();
