#include "display/display_mode.h"

Json display_mode_json(const DisplayMode& mode) {
  Json j = Json::object();
  j["w"] = mode.w;
  j["h"] = mode.h;
  j["hz"] = mode.hz;
  return j;
}

std::string display_mode_text(const DisplayMode& mode) {
  return std::to_string(mode.w) + "x" + std::to_string(mode.h) + "@" + std::to_string(mode.hz);
}
