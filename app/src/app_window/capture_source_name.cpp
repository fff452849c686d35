/*
 * Applies the naming rule to the PC's present monitor count.
 */
#include "app_window/capture_source.h"
#include "display/monitors.h"

std::string capture_source_name(unsigned screen) {
  return capture_source_for(list_monitors().size(), screen);
}
