/*
 * Takes an accepted offer from download to restart: the signed manifest is read again, the package
 * is streamed to a ".part" file, compared with the signed digest, renamed, read back, hashed once
 * more and unpacked. Only when the busy hook reports nothing does the new executable go in. Steps
 * hand their failure back as text, empty meaning none, and update_install turns a text into
 * cleanup, a log line and the phase "error". The order matters: no byte is unpacked before its
 * digest matched. Shared progress is touched under progress_mutex, which is not held during the
 * download or the waits.
 */
#include "update/update_install.h"

#include <chrono>
#include <thread>

#include "base/log.h"
#include "feed/canonical_json.h"
#include "feed/feed_hex.h"
#include "package/download_sink.h"
#include "package/extract_package.h"
#include "package/safe_files.h"
#include "sys/text.h"
#include "update/install_exe.h"
#include "update/update_values.h"
#include "web/http_get.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t PACKAGE_TIMEOUT_MS = 30000;
// Used by both digest comparisons, so a bad download and a file changed on disk give the same
// message.
const std::string SHA_MISMATCH = "el archivo descargado no coincide con el publicado (SHA-256 distinto)";

void pause(UpdateState& state, std::chrono::milliseconds length) {
  if (state.hooks.sleep) {
    state.hooks.sleep(length);
  } else {
    std::this_thread::sleep_for(length);
  }
}

// Runs the hook on the install's own thread, so whatever it does is finished before the next step
// begins.
void reached(UpdateState& state, std::string_view step) {
  if (state.hooks.reached) state.hooks.reached(step);
}

// The offer to install, read again from its signed manifest: estado.json and memory are a cache,
// never what decides.
Result<Json> signed_offer(UpdateState& state) {
  Json signed_feed;
  {
    std::lock_guard lock(state.progress_mutex);
    signed_feed = state.progress.signed_feed;
  }
  const std::optional<Json> offer = reread_offer(state, signed_feed);
  if (!offer || (*offer)["signed"] != Json(true)) {
    return Result<Json>::fail("la firma de la actualización no es válida; no se instalará nada");
  }
  // An offer that was newer when it was saved may be the running version by now.
  if (!offer_is_newer(*offer, state.current_version)) {
    return Result<Json>::fail("la versión ofrecida no es más nueva que la instalada; no se instalará nada");
  }
  return Result<Json>::ok(*offer);
}

struct Download {
  std::string error;
  std::string sha256_hex;
};

// Streams the package into the ".part" file, hashing it on the way.
Download download(UpdateState& state, const std::string& url, const fs::path& part, const Json& size) {
  Download d;
  // Checked before remove_file and create, so a link at this name is neither deleted nor written
  // through.
  if (is_reparse_point(part)) {
    d.error = link_refused_text(part);
    return d;
  }
  remove_file(part);
  Result<NewFile> file = NewFile::create(part);
  if (!file) {
    d.error = file.error;
    return d;
  }
  DownloadSink sink;
  // The sink only borrows the file, which must stay open until http_get has returned.
  sink.file = &*file.value;
  // Null, -5 and 10.5 all become 0, so a manifest without a usable size still downloads, with the
  // percentage staying at 0.
  sink.total = size.is_number_unsigned() || (size.is_number_integer() && size.get<std::int64_t>() >= 0)
                   ? size.get<std::uint64_t>()
                   : 0;
  sink.progress = [&state](std::uint32_t pct) { set_download_pct(state, pct); };
  const std::vector<HeaderPair> headers = {
      {"User-Agent", "VantriControl/" + state.current_version + " (actualizaciones)"},
      {"Cache-Control", "no-cache"},
  };
  const Result<HttpResponse> answer =
      http_get(url, headers, PACKAGE_TIMEOUT_MS, [&sink](std::string_view piece) { return write_download_chunk(sink, piece); });
  // The order keeps the earliest cause, and answer.value is read only once a failed request is
  // ruled out.
  if (!answer) {
    d.error = answer.error;
  } else if (!sink.error.empty()) {
    d.error = sink.error;
  } else if (answer.value->status >= 400) {
    d.error = "HTTP Error " + std::to_string(answer.value->status);
  }
  const IoStatus closed = file.value->close();
  // A failed close counts, since the last bytes may not have reached the disk, but it never hides
  // an earlier error.
  if (d.error.empty() && !closed.ok()) d.error = closed.text();
  // Computed after a failure too; the caller looks at error first, so the digest of a partial body
  // is never compared.
  const Sha256Digest digest = sha256_finish(sink.hasher);
  d.sha256_hex = to_hex(std::span<const std::uint8_t>(digest));
  return d;
}

// The digest of VantriSupport.exe as it was unpacked (the last entry of that name wins, as it
// was the last written).
std::optional<Sha256Digest> new_exe_digest(const std::vector<ExtractedFile>& files) {
  std::optional<Sha256Digest> digest;
  for (const ExtractedFile& f : files) {
    // Only a file directly at the top counts: web/VantriSupport.exe has two parts and is passed
    // over. Case is ignored.
    if (f.parts.size() == 1 && ascii_lower(f.parts[0]) == "vantrisupport.exe") digest = f.sha256;
  }
  return digest;
}

void wait_until_nothing_runs(UpdateState& state) {
  bool logged = false;
  for (;;) {
    // Asked again on each round, with no time limit. Without a hook nothing counts as busy.
    const std::vector<std::string> busy = state.hooks.busy ? state.hooks.busy() : std::vector<std::string>{};
    if (busy.empty()) return;
    if (!logged) log_line("[ACTUALIZAR] Lista para instalar; esperando a que termine la sesión o la llamada");
    logged = true;
    update_set_progress(state, "waiting", 100, "Lista para instalar: esperando a que termine «" + busy.front() + "»…");
    pause(state, 1s);
  }
}

// Every step up to the restart; the failure's text, or empty when the install went through (or
// stopped on purpose with dry_run).
std::string install_steps(UpdateState& state, fs::path& part) {
  const Result<Json> offer = signed_offer(state);
  if (!offer) return offer.error;
  const Json& latest = *offer.value;
  const std::string version = value_to_text(latest["version"]);
  const fs::path folder = state.update_folder();
  const fs::path package = folder / ("VantriSupport_v" + version + ".zip");
  // Handed out before the first step that touches the disk, so the caller knows what to delete. It
  // stays empty when the offer itself was refused.
  part = folder / ("VantriSupport_v" + version + ".zip.part");
  const fs::path unpacked = folder / "nuevo";
  const fs::path top = state.data_folder.parent_path();
  // Comes before create_folders, which would otherwise create folders through a link.
  if (const auto link = link_on_the_way(top, folder)) return link_refused_text(*link);
  create_folders(folder);

  if (!latest["url"].is_string()) return "URL no válida";
  const Download d = download(state, latest["url"].get<std::string>(), part, latest["size"]);
  if (!d.error.empty()) return d.error;
  update_set_progress(state, "verifying", std::nullopt, "Comprobando la firma y el archivo…");
  // Capitals in the manifest are accepted, but nothing is trimmed: a leading space makes the
  // comparison fail.
  const std::string expected = latest["sha256"].is_string() ? ascii_lower(latest["sha256"].get<std::string>()) : "";
  if (d.sha256_hex != expected) return SHA_MISMATCH;

  if (is_reparse_point(package)) return link_refused_text(package);
  if (IoStatus s = replace_file(part, package); !s.ok()) return s.text();
  reached(state, "downloaded");
  // Hashed again and unpacked from the same bytes, read through a handle nobody can write by.
  IoStatus read_status;
  const std::optional<std::string> bytes = read_file_held(package, &read_status);
  if (!bytes) return read_status.text();
  const Sha256Digest digest = sha256(*bytes);
  // The file may have changed since the download was hashed. From here on only these bytes are
  // used, not the file.
  if (to_hex(std::span<const std::uint8_t>(digest)) != expected) return SHA_MISMATCH;
  reached(state, "verified");
  if (const auto link = link_on_the_way(top, unpacked)) return link_refused_text(*link);
  const auto files = extract_package_bytes(*bytes, unpacked);
  if (!files) return files.error;
  reached(state, "unpacked");

  wait_until_nothing_runs(state);
  update_set_progress(state, "installing", 100, "Instalando: Vantri Support se cerrará y volverá a abrir en unos segundos…");
  log_line("[ACTUALIZAR] Instalando v" + version + " (sobre v" + state.current_version + ")");
  // A dry run has downloaded, checked, unpacked and waited like a real one, and ends in the phase
  // "installing".
  if (state.dry_run) return {};

  const std::optional<Sha256Digest> exe_digest = new_exe_digest(*files.value);
  // The wait may have been long and the unpacked files lay on disk meanwhile, so the digest taken
  // while unpacking goes along to reveal a changed executable.
  const std::string installed = install_new_exe(state, {unpacked, exe_digest, version});
  if (!installed.empty()) return installed;
  pause(state, 1500ms);
  state.on_exit();
  return {};
}

}  // namespace

// The pointer is taken by value, so the state lives as long as this thread even if the starter
// lets go of its own.
void update_install(std::shared_ptr<UpdateState> state_ref) {
  UpdateState& state = *state_ref;
  fs::path part;
  const std::string error = install_steps(state, part);
  {
    std::lock_guard lock(state.progress_mutex);
    state.progress.waiting = false;
  }
  if (error.empty()) return;
  // Deleted only when no link lies on the way: the update folder itself may be one, which the
  // install refused, or have become one since.
  if (!part.empty() && !link_on_the_way(state.data_folder.parent_path(), part)) remove_file(part);
  log_line("[ACTUALIZAR] No se pudo actualizar: " + error);
  update_set_progress(state, "error", 0, "No se pudo actualizar: " + error);
}
