#include "shell/open_target.h"

#include <string_view>

#include "sys/file_io.h"
#include "sys/folders.h"
#include "sys/json_fields.h"
#include "web/update_site.h"

namespace {

// An address the page may have opened: https pages and mail links only, exactly so written.
bool allowed_address(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("mailto:");
}

}  // namespace

std::string product_site_url() { return "https://" + std::string(UPDATE_SITE_HOST) + "/"; }

Json open_target(const Json& request, const ShellOpener& open) {
  const std::string what = text_field(request, "what");
  std::string target;
  if (what == "log") {
    target = path_to_utf8(data_dir() / "vantrisupport.log");
  } else if (what == "datos") {
    target = path_to_utf8(data_dir());
  } else if (what == "url") {
    // Not a JSON string reads as the empty text, which is refused too.
    target = text_field(request, "url");
    if (!allowed_address(target)) return Json{{"ok", false}};
  } else if (what == "sitio") {
    target = product_site_url();
  } else if (what == "sonido") {
    target = "ms-settings:sound";
  } else if (what == "privmic") {
    target = "ms-settings:privacy-microphone";
  } else {
    return Json{{"ok", false}, {"msg", "¿qué abro?"}};
  }
  return Json{{"ok", open(target)}};
}
