#include "install/install.h"

Json install_result_json(const InstallResult& result) {
  Json out = Json::object();
  out["ok"] = result.ok;
  out["version"] = result.version;
  out["from"] = result.from;
  out["time"] = result.time;
  if (result.ok) {
    out["files"] = result.files.value_or(0);
    out["clean"] = true;
  } else {
    out["error"] = result.error.value_or("");
  }
  return out;
}
