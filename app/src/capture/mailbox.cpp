#include "capture/mailbox.h"

#include <mutex>

namespace {

bool is_box_name(std::string_view box) { return box == "cap" || box == "main"; }

}  // namespace

bool Mailbox::has_mail(std::string_view box) const {
  if (!boxes_) return false;
  const auto found = boxes_->find(box);
  return found != boxes_->end() && !found->second.empty();
}

Json Mailbox::post(std::string_view box, Json message) {
  if (!is_box_name(box)) return Json{{"ok", false}};
  {
    std::lock_guard lock(mutex_);
    if (!boxes_) boxes_.emplace();
    auto found = boxes_->find(box);
    if (found == boxes_->end()) found = boxes_->emplace(std::string(box), std::deque<Json>()).first;
    if (found->second.size() < BOX_CAPACITY) found->second.push_back(std::move(message));
  }
  // Readers of both boxes wait on the one condition; each checks its own box.
  posted_.notify_all();
  return Json{{"ok", true}};
}

Json Mailbox::read(std::string_view box) {
  if (!is_box_name(box)) return Json{{"ok", false}, {"m", Json::array()}};
  const auto deadline = std::chrono::steady_clock::now() + longest_wait_;
  std::unique_lock lock(mutex_);
  while (!has_mail(box)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Json{{"ok", true}, {"m", Json::array()}};
    posted_.wait_for(lock, deadline - now, [&] { return has_mail(box); });
  }
  Json messages = Json::array();
  std::deque<Json>& queue = boxes_->find(box)->second;
  for (Json& message : queue) messages.push_back(std::move(message));
  queue.clear();
  return Json{{"ok", true}, {"m", std::move(messages)}};
}

void Mailbox::clear() {
  std::lock_guard lock(mutex_);
  boxes_.reset();
}

Json mailbox_post(std::string_view box, Json message) { return MAILBOX.post(box, std::move(message)); }

Json mailbox_read(std::string_view box) { return MAILBOX.read(box); }
