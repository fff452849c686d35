// Which port the local server takes: VTS_PORT, else 8800, or the first free one of the 19
// after it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "http/http_server.h"

constexpr std::uint32_t DEFAULT_PORT = 8800;
constexpr std::uint32_t PORT_ATTEMPTS = 20;
// So the last port tried is at most 65534.
constexpr std::uint32_t HIGHEST_FIRST_PORT = 65515;

// VTS_PORT when it is decimal digits (an optional leading "+") from 0 to 65535, else
// DEFAULT_PORT. 0 asks the system for any free port.
std::uint32_t first_port_from(const std::optional<std::string>& vts_port);

// Ports first, first+1, ... first+19 on 127.0.0.1; the first that opens. Nothing when all
// fail, or at once when the first port is above HIGHEST_FIRST_PORT.
std::shared_ptr<HttpServer> open_listener(std::uint32_t first_port);
