#include "capture/capture_window.h"
#include "display/resolution.h"
#include "input/inject.h"
#include "session/session_effects.h"

SessionEffects desktop_session_effects() {
  return {
      [] { release_all_input(); },
      [] { restore_resolution(); },  // nothing to restore is no failure here
      [] { stop_capture(); },
  };
}
