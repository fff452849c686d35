/*
 * Answers with the PC's live sound as one open-ended byte stream whose rate goes out in X-Hz, or
 * with a JSON reason when the capture cannot start.
 */
#include "api/handlers.h"
#include "audio/pc_audio.h"
#include "http/responses.h"

void serve_pc_audio(HttpRequest& request, const ServerState&) {
  PcAudioStart start = start_pc_audio();
  if (!start.stream) {
    respond_json(request, Json{{"ok", false}, {"msg", start.error}});
    return;
  }
  HeaderList headers = {make_header("Content-Type", "application/octet-stream"),
                        make_header("Cache-Control", "no-store"),
                        make_header("X-Hz", std::to_string(start.rate))};
  with_security_headers(headers);
  request.send_stream(200, headers, *start.stream);
  // Dropping the stream stops the capture.
}
