#include "display/resolution.h"
#include "http/session_effects.h"
#include "input/inject.h"
#include "main/pending.h"  // stop_capture

SessionEffects desktop_session_effects() {
  return {
      [] { release_all_input(); },
      [] { restore_resolution(); },  // nothing to restore is no failure here
      [] { stop_capture(); },
  };
}
