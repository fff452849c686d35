// The parts of an http or https address that a request needs. Free of Windows calls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/result.h"

struct UrlParts {
  bool secure = false;  // https
  std::string host;
  std::uint16_t port = 0;
  std::string path;  // from the first "/" after the host, query and fragment included; "/" when none
};

// "https://" (port 443) or "http://" (port 80), exactly in lower case; an explicit port is the
// digits after the host's last ":". Anything else, or a port that is empty or above 65535,
// fails with "URL no válida".
Result<UrlParts> split_url(std::string_view url);
