// Reading the update feed: the signature over its manifest, the manifest's checks, the release
// notes, and the offer (LatestUpdate) that the install later works from. Pure: the check
// (update_check.cpp) fetches the answer and records the outcome.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sys/file_io.h"
#include "sys/json.h"

using UpdateKey = std::array<std::uint8_t, 32>;

// The key the feed is checked with: the built-in text when it gives 32 bytes, else the first
// of exe_dir\clave_actualizaciones.pub and exe_dir\vantri\clave_actualizaciones.pub that does;
// nothing when none does (the feed is then read unsigned and never installed).
std::optional<UpdateKey> update_key(std::string_view builtin_hex, const fs::path& exe_dir);

// What the feed said. On success `error` is empty and latest, signed_feed and newer are set.
struct FeedReading {
  std::string error;
  // The outcome came from the manifest itself (a success, or a fault of the manifest): the
  // check then counts as done and last_check moves.
  bool counts_as_check = false;
  Json latest;       // the LatestUpdate record
  Json signed_feed;  // {"manifest", "sig"} as the feed gave them, to check the offer again later
  bool newer = false;
};

struct FeedContext {
  std::optional<UpdateKey> key;
  std::string current_version;
  std::string app_id;        // APP_ID
  std::string support_page;  // UPDATE_SUPPORT_PAGE, the offer's page when the manifest has none
};

// The HTTP answer: status, the first 200,000 bytes of the body as UTF-8, one JSON document.
FeedReading read_feed_answer(std::uint16_t status, std::string_view body, const FeedContext& context);

// A parsed feed document (also a stored {"manifest", "sig"}): its signature, manifest checks,
// notes and offer.
FeedReading read_feed_document(const Json& document, const FeedContext& context);

// Longest part of the body that is read.
constexpr std::size_t FEED_READ_LIMIT = 200000;
// Most release notes kept.
constexpr std::size_t FEED_NOTES_LIMIT = 12;
