// The native build has no per-user data-protection service. Protection always fails, so a
// password is never stored in the clear; the password logic is tested with the real service
// under Wine.
#include "base/password.h"

std::optional<std::string> dpapi_transform(std::string_view, Protection) { return std::nullopt; }
