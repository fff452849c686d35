// The PC's access password, which lets a technician enter without anyone accepting (unattended
// access). Stored in identidad.json as "clave_cif", protected by the Windows data-protection
// service for the signed-in user, and held in clear only in memory for the run. Neither the
// password nor the ownership key is ever written to the log.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sys/result.h"

// Length limits of a password the person chooses, in characters.
constexpr std::size_t PASSWORD_MIN_CHARS = 6;
constexpr std::size_t PASSWORD_MAX_CHARS = 32;

enum class Protection { protect, unprotect };

// The data-protection service over bytes, for the signed-in user, with no prompt; nothing on
// failure (data protected by another user or on another PC does not unprotect).
std::optional<std::string> dpapi_transform(std::string_view bytes, Protection direction);

// The password in clear. When none is stored or the stored one cannot be unprotected, a new one
// is made, stored and logged.
std::string get_password();

// Protects and stores the password with the current ID and key. True when stored.
bool save_password(std::string_view password);

// The person's own password: trimmed, 6 to 32 characters, no white space or control
// characters. Gives the stored password or the message for the page.
Result<std::string> set_password(std::string_view text);

// A new generated password in place of the current one.
std::string regenerate_password();

// True when the attempt opens this PC. Compares over the whole length whatever differs.
bool check_password(std::string_view attempt);

// Forgets the password known in this run, so the next get_password reads the file again. The
// program never needs it; tests that change the file under the running code do.
void forget_known_password();

// The comparison itself. A stored password of capital letters and digits only (every generated
// one) accepts the attempt in any case and with spaces, hyphens or other signs between its
// characters; any other stored password must be typed exactly. The attempt is already trimmed.
bool password_matches(std::string_view stored, std::string_view attempt);

// The rules for a password the person chooses: the trimmed text, or the message that says why
// it cannot be used.
Result<std::string> validate_new_password(std::string_view text);
