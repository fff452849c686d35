// The native build starts no browser: every capture window is refused for want of one.
#include "capture/capture_window.h"

namespace {

class NoBrowser final : public CaptureSystem {
 public:
  std::optional<fs::path> find_browser() override { return std::nullopt; }
  std::string capture_source_name(unsigned) override { return "Entire screen"; }
  Result<std::unique_ptr<CaptureChild>> start(const fs::path&, const std::vector<std::string>&) override {
    return Result<std::unique_ptr<CaptureChild>>::fail("sin navegador");
  }
  void hide_from_taskbar() override {}
};

}  // namespace

CaptureSystem& capture_system() {
  static NoBrowser none;
  return none;
}
