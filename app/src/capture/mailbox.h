// The mailbox through which the app page and the capture page meet: two boxes of messages in
// this process, "cap" (for the capture page) and "main" (for the app page), that the pages reach
// through the local API. Messages are carried unchanged, never looked into.
#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sys/json.h"
#include "sys/slim_sync.h"

class Mailbox {
 public:
  // Messages a box holds; later ones are dropped until a read empties it.
  static constexpr std::size_t BOX_CAPACITY = 200;
  // Longest wait of a read that finds its box empty.
  static constexpr std::chrono::milliseconds LONGEST_WAIT = std::chrono::seconds(15);

  explicit Mailbox(std::chrono::milliseconds longest_wait = LONGEST_WAIT)
      : longest_wait_(longest_wait) {}
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // Appends the message to the box and wakes every waiting reader: {"ok": true}, also when the
  // box was full and the message was dropped; {"ok": false} for a box other than "cap" or "main".
  Json post(std::string_view box, Json message);

  // Takes every message of the box, oldest first: {"ok": true, "m": [...]}, as soon as the box
  // holds one, or with an empty list once the longest wait has passed; {"ok": false, "m": []}
  // at once for a box other than "cap" or "main". Holds the calling thread while it waits.
  Json read(std::string_view box);

  // Drops both boxes with every message in them. Waiting readers are not woken: they find
  // their box empty when their wait ends.
  void clear();

 private:
  using Boxes = std::map<std::string, std::deque<Json>, std::less<>>;
  bool has_mail(std::string_view box) const;

  const std::chrono::milliseconds longest_wait_;
  SlimMutex mutex_;
  SlimCondition posted_;
  std::optional<Boxes> boxes_;  // none until the first post, and again after clear()
};

// The process's mailbox.
inline Mailbox MAILBOX;

// The local API's two mailbox routes (the box named by `a` or `de`).
Json mailbox_post(std::string_view box, Json message);
Json mailbox_read(std::string_view box);
