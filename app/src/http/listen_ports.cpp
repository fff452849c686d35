/*
 * Turns the text of a port setting into a starting port, then tries ports upwards from it until a
 * server opens. Unusable text falls back to the default instead of failing.
 */
#include "http/listen_ports.h"

#include <string_view>

std::uint32_t first_port_from(const std::optional<std::string>& vts_port) {
  if (!vts_port) return DEFAULT_PORT;
  std::string_view text = *vts_port;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Five digits make at most 99999, so the sum below cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return DEFAULT_PORT;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return DEFAULT_PORT;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return port <= 65535 ? port : DEFAULT_PORT;
}

std::shared_ptr<HttpServer> open_listener(std::uint32_t first_port) {
  // Keeps the cast to 16 bits from wrapping round to low ports.
  if (first_port > HIGHEST_FIRST_PORT) return nullptr;
  for (std::uint32_t port = first_port; port < first_port + PORT_ATTEMPTS; ++port) {
    if (auto server = HttpServer::listen(static_cast<std::uint16_t>(port))) return server;
  }
  return nullptr;
}
