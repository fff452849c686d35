/*
 * Names the capture source; the screen number matters only with several monitors.
 */
#include "app_window/capture_source.h"

std::string capture_source_for(std::size_t monitor_count, unsigned screen) {
  return monitor_count > 1 ? "Screen " + std::to_string(screen) : "Entire screen";
}
