// A one-shot GET to the local server of another copy of the program, with short time-outs: a
// start asks whether a copy already runs, and asks it to show its window.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr auto LOCAL_GET_CONNECT_TIMEOUT = std::chrono::milliseconds(1500);
// Applies to each read, not to the whole answer.
constexpr auto LOCAL_GET_READ_TIMEOUT = std::chrono::milliseconds(2000);
constexpr std::size_t LOCAL_GET_MAX_BYTES = 65536;

// Sends "GET <path> HTTP/1.0" with "Host: 127.0.0.1" to 127.0.0.1:port and reads until the peer
// closes, a read times out or fails, or LOCAL_GET_MAX_BYTES have arrived. Gives everything read
// (status line, headers and body), invalid UTF-8 replaced by U+FFFD, or nothing when the
// connection could not be made or the request could not be sent.
std::optional<std::string> local_http_get(std::uint16_t port, std::string_view path);
