/*
 * Turns the update server's answer into a FeedReading. The body passes through status check, UTF-8
 * decoding and JSON parsing, then read_feed_document checks signature, version and app before
 * building the latest update and its notes. The first fault ends the reading with its text, and
 * counts_as_check tells whether the answer got far enough to count as a check. update_key supplies
 * the key that a caller can put in the context.
 */
#include "update/feed.h"

#include "ed25519/ed25519.h"
#include "feed/canonical_json.h"
#include "feed/feed_hex.h"
#include "update/feed_text.h"
#include "update/update_values.h"

namespace {

FeedReading failed(std::string error, bool counts_as_check) {
  FeedReading r;
  r.error = std::move(error);
  r.counts_as_check = counts_as_check;
  return r;
}

// The value's type name in quotes. Built by appending: GCC 12 warns (-Wrestrict, wrongly) on
// a literal + std::string here.
std::string quoted_type(const Json& value) {
  std::string text(1, '\'');
  text += json_type_name(value);
  text += '\'';
  return text;
}

// Worded like Python's AttributeError, as are several other faults here.
std::string no_get(const Json& value) { return quoted_type(value) + " object has no attribute 'get'"; }

// Makes a missing member and an explicit null look the same to the callers.
Json member_or_null(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() ? *it : Json(nullptr);
}

// The notes newer than the running version, in the manifest's order, at most
// FEED_NOTES_LIMIT; or the fault of a `changes` member of the wrong kind.
Result<Json> newer_notes(const Json& changes, std::string_view current) {
  using R = Result<Json>;
  Json kept = Json::array();
  if (!is_truthy(changes)) return R::ok(kept);
  // Looping over a string or a dict in Python yields strings, hence 'str' for both kinds.
  if (changes.is_string() || changes.is_object()) return R::fail("'str' object has no attribute 'get'");
  if (!changes.is_array()) return R::fail(quoted_type(changes) + " object is not iterable");
  for (const Json& note : changes) {
    if (!note.is_object()) return R::fail(no_get(note));
    if (version_is_newer(member_or_null(note, "version"), current)) kept.push_back(note);
  }
  // Cut after the loop, so a note that is not an object fails the reading even when it stands
  // beyond the limit.
  if (kept.size() > FEED_NOTES_LIMIT) kept.erase(kept.begin() + FEED_NOTES_LIMIT, kept.end());
  return R::ok(kept);
}

Json latest_update(const Json& manifest, const Json& notes, bool valid, const FeedContext& context) {
  Json latest = Json::object();
  latest["version"] = member_or_null(manifest, "version");
  latest["date"] = member_or_null(manifest, "date");
  latest["url"] = member_or_null(manifest, "url");
  latest["size"] = member_or_null(manifest, "size");
  latest["sha256"] = member_or_null(manifest, "sha256");
  const Json page = member_or_null(manifest, "page");
  // A missing page falls back to the context's support page, so the link is still filled.
  latest["page"] = is_truthy(page) ? page : Json(context.support_page);
  latest["changes"] = notes;
  latest["signed"] = valid;
  return latest;
}

}  // namespace

std::optional<UpdateKey> update_key(std::string_view builtin_hex, const fs::path& exe_dir) {
  // The built-in key wins. A file that is unreadable or does not parse is passed over, and the
  // next one is tried.
  if (auto key = parse_hex32(builtin_hex)) return key;
  for (const fs::path& file : {exe_dir / "clave_actualizaciones.pub", exe_dir / "vantri" / "clave_actualizaciones.pub"}) {
    if (const auto text = read_file(file)) {
      if (auto key = parse_hex32(*text)) return key;
    }
  }
  return std::nullopt;
}

FeedReading read_feed_answer(std::uint16_t status, std::string_view body, const FeedContext& context) {
  if (status >= 400) return failed("HTTP Error " + std::to_string(status), false);
  const Result<std::string> text = decode_utf8(body.substr(0, FEED_READ_LIMIT));
  if (!text) return failed("'utf-8' codec can't decode bytes: " + text.error, false);
  const Result<Json> document = parse_feed_json(*text.value);
  if (!document) return failed(document.error, false);
  return read_feed_document(*document.value, context);
}

FeedReading read_feed_document(const Json& document, const FeedContext& context) {
  if (!document.is_object()) return failed(no_get(document), false);
  const Json manifest_member = member_or_null(document, "manifest");
  const Json sig_member = member_or_null(document, "sig");
  // Working copies with defaults; the members as received are kept apart for signed_feed.
  const Json manifest = is_truthy(manifest_member) ? manifest_member : Json::object();
  const Json sig = is_truthy(sig_member) ? sig_member : Json("");

  bool valid = false;
  // With a key but no usable signature, `valid` stays false and the reading is refused further
  // down.
  if (context.key && is_truthy(sig)) {
    if (!sig.is_string()) return failed("fromhex() argument must be str, not " + json_type_name(sig), false);
    const Result<std::string> signature = from_hex(sig.get_ref<const std::string&>());
    if (!signature) return failed(signature.error, false);
    // The signature is checked over the canonical form of the parsed manifest, not over the text
    // received.
    valid = ed25519_verify(canonical_json(manifest), *context.key, *signature.value);
  }

  // From here on a fault counts as a check: the document was readable and the signature step is
  // done.
  if (!manifest.is_object()) return failed(no_get(manifest), true);
  const Json version = member_or_null(manifest, "version");
  if (!is_truthy(version)) return failed("respuesta sin versión", true);
  if (context.key && !valid) return failed("la firma de la actualización no es válida; no se instalará nada", true);
  const auto app = manifest.find("app");
  // A missing or null `app` passes; another value must be a string equal to context.app_id, so a
  // number is refused too.
  if (app != manifest.end() && !app->is_null() && !(app->is_string() && *app == context.app_id)) {
    return failed("el archivo de versión es de otra app de la suite; no se instalará nada", true);
  }
  const Result<Json> notes = newer_notes(member_or_null(manifest, "changes"), context.current_version);
  if (!notes) return failed(notes.error, true);

  FeedReading r;
  r.counts_as_check = true;
  r.latest = latest_update(manifest, *notes.value, valid, context);
  // Stores both members as they came, null when missing, instead of the defaults used above.
  r.signed_feed = Json{{"manifest", manifest_member}, {"sig", sig_member}};
  // A version that is not newer is no fault: `latest` is filled all the same and just this flag
  // differs.
  r.newer = version_is_newer(version, context.current_version);
  return r;
}
