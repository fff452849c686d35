// The support sessions and voice calls the page reports. The page does the networking between
// PCs; this registry is how the program learns what runs, so that it can allow or refuse remote
// input, clipboard and display-mode requests, put the desktop back when the last host session
// ends, keep the session history and tell the updater what to wait for.
//
// Each operation takes the registry to work on last; the program leaves it out (the process-wide
// SESSION_REGISTRY), tests pass one of their own.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sys/json.h"

struct SessionEntry {
  std::string rol;       // "host" (this PC receives support) or "tech" (it gives it); never changes
  std::string con;       // the peer's name as last reported: at most 48 characters, no controls
  std::string id;        // the peer's ID as last reported: at most 9 ASCII digits
  double desde = 0;      // when the entry was made, seconds since 1970
  bool control = false;  // the person here lets the technician control this PC (host only)
};

// What ending control, and ending the last host session, do to this desktop.
struct SessionEffects {
  std::function<void()> release_input;    // lets go of every key and button remote input holds
  std::function<void()> restore_display;  // puts back a display mode changed for the session
  std::function<void()> close_capture;    // closes the off-screen capture window
};

// Longest registry key and peer name kept from a report, in characters.
constexpr std::size_t SESSION_KEY_MAX = 24;
constexpr std::size_t SESSION_PEER_NAME_MAX = 48;
constexpr std::size_t SESSION_PEER_ID_MAX = 9;

struct SessionRegistry {
  // Guards both maps; held only for work on them and for the registration log lines, never
  // while the desktop is put back or the history is written.
  std::mutex mutex;
  std::unordered_map<std::string, SessionEntry> sessions;
  std::unordered_map<std::string, std::string> calls;  // key to the peer's name
  SessionEffects effects;
  std::function<double()> now;  // seconds since 1970
};

// The process-wide registry, made on first use with the system clock and no effects, and never
// destroyed (request threads may use it while the process ends). The Windows start-up gives it
// the desktop's effects (session_effects.h) before the local server runs.
SessionRegistry& session_registry_init();
inline SessionRegistry& SESSION_REGISTRY = session_registry_init();

// POST /api/sesion: registers, updates or ends support sessions. Always {"ok": true}.
Json session_update(const Json& report, SessionRegistry& registry = SESSION_REGISTRY);

// POST /api/llamada: registers or ends a voice call. Always {"ok": true}.
Json call_update(const Json& report, SessionRegistry& registry = SESSION_REGISTRY);

// Removes one session and appends its line to the history; nothing when the key is unknown.
// Does not put the desktop back: callers that end host sessions decide that.
std::optional<SessionEntry> session_end(const std::string& key,
                                        SessionRegistry& registry = SESSION_REGISTRY);

// The keys of every registered support session (calls not included).
std::vector<std::string> session_keys(SessionRegistry& registry = SESSION_REGISTRY);

// How many support sessions are registered.
std::size_t session_count(SessionRegistry& registry = SESSION_REGISTRY);

// True when a registered host session lets the technician control this PC: the guard of remote
// input, clipboard and display-mode requests.
bool has_control_permission(SessionRegistry& registry = SESSION_REGISTRY);

// What runs, in Spanish, for the updater to wait on: the sessions first, then the calls; empty
// when nothing runs.
std::vector<std::string> busy_activities(SessionRegistry& registry = SESSION_REGISTRY);

// The sessions as the status reply shows them: {"activa", "rol", "control", "con", "lista",
// "llamadas"}, the list ordered by start.
Json session_summary(SessionRegistry& registry = SESSION_REGISTRY);

// True when at least one call is registered.
bool call_active(SessionRegistry& registry = SESSION_REGISTRY);
