/*
 * Runs one check of the feed in three stages: claim the phase, fetch and read the answer, then
 * record the outcome and save the state. The claim keeps a second check from starting, so the slow
 * network call can run without holding progress_mutex. A failed reading travels as text in its
 * error field and changes only phase and message, leaving the earlier offer in place.
 */
#include "update/update_check.h"

#include "base/log.h"
#include "feed/canonical_json.h"
#include "sys/clock.h"
#include "sys/folders.h"
#include "web/http_get.h"
#include "web/update_site.h"

namespace {

constexpr std::uint32_t FEED_TIMEOUT_MS = 10000;

// Moves the phase to "checking" when no check or install runs; false when one does.
bool begin_check(UpdateState& state) {
  // The test and the change share one lock, so of two simultaneous callers only one gets true.
  std::lock_guard lock(state.progress_mutex);
  const std::string& phase = state.progress.phase;
  if (phase != "idle" && phase != "error" && phase != "uptodate" && phase != "available") return false;
  state.progress.phase = "checking";
  state.progress.msg = "Buscando actualizaciones…";
  return true;
}

FeedReading fetch_and_read(const UpdateState& state) {
  const FeedContext context = feed_context(state);
  const std::vector<HeaderPair> headers = {
      {"User-Agent", "VantriSupport/" + state.current_version + " (actualizaciones)"},
      {"Cache-Control", "no-cache"},
  };
  const Result<HttpResponse> answer = http_get(update_feed_url(), headers, FEED_TIMEOUT_MS);
  if (!answer) {
    FeedReading failed;
    failed.error = answer.error;
    return failed;
  }
  return read_feed_answer(answer.value->status, answer.value->body, context);
}

}  // namespace

std::string update_feed_url() {
  const std::optional<std::string> url = get_env("VANTRI_UPDATE_URL");
  return url && !url->empty() ? *url : std::string(UPDATE_FEED_URL);
}

void update_check(UpdateState& state) {
  if (!begin_check(state)) return;
  const FeedReading reading = fetch_and_read(state);

  std::string phase, msg;
  if (!reading.error.empty()) {
    phase = "error";
    msg = "No se pudo buscar actualizaciones: " + reading.error;
  } else if (reading.newer) {
    phase = "available";
    msg = "Hay una versión nueva: v" + value_to_text(reading.latest["version"]);
  } else {
    phase = "uptodate";
    msg = "Ya tienes la versión más reciente.";
  }
  log_line("[ACTUALIZAR] " + msg);
  {
    std::lock_guard lock(state.progress_mutex);
    // Independent of success: a manifest refused for its signature is an error that still moves
    // the time, while a 404 does not.
    if (reading.counts_as_check) state.progress.last_check = unix_now_secs();
    if (reading.error.empty()) {
      // Stored even when the version is not newer, so latest and signed_feed always change
      // together.
      state.progress.latest = reading.latest;
      state.progress.signed_feed = reading.signed_feed;
    }
    state.progress.phase = phase;
    state.progress.msg = msg;
  }
  update_save_state(state);
}
