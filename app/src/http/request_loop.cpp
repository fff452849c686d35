#include "http/request_loop.h"

#include <chrono>
#include <deque>
#include <exception>
#include <string>

#include "base/log.h"
#include "http/query.h"
#include "http/router.h"
#include "sys/detached.h"
#include "sys/slim_sync.h"

namespace {

// Request threads. Every request runs on a thread of its own, however many are busy; a thread
// that has finished its request waits a while for the next one before it ends, because
// starting a thread costs milliseconds under Wine, many times the cost of a whole request.
class RequestThreads {
 public:
  static constexpr auto IDLE_LIFETIME = std::chrono::seconds(30);

  // False when no thread could be started for the job and none exists to take it later.
  bool run(std::function<void()> job) {
    bool start_one = false;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      start_one = idle_ < jobs_.size();
      if (start_one) ++threads_;
    }
    changed_.notify_one();
    if (!start_one || start_detached(&RequestThreads::thread_body, this)) return true;
    std::lock_guard lock(mutex_);
    --threads_;
    if (threads_ > 0) return true;  // a busy thread takes it when it comes free
    jobs_.pop_back();
    return false;
  }

 private:
  void thread_body() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      const bool got_job = changed_.wait_for(lock, IDLE_LIFETIME, [&] { return !jobs_.empty(); });
      --idle_;
      if (!got_job) {
        --threads_;
        return;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // the request and its state reference go before the thread waits again
      lock.lock();
    }
  }

  SlimMutex mutex_;
  SlimCondition changed_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

void run_request_thread(std::shared_ptr<HttpRequest> request, const RequestWork& work) {
  try {
    work(*request);
  } catch (const std::exception& e) {
    log_line("Error al atender " + std::string(url_path(request->url())) + ": " + e.what());
  } catch (...) {
    log_line("Error al atender " + std::string(url_path(request->url())));
  }
  // Dropping the request lets its connection go on (or closes it when it was not answered).
}

}  // namespace

void run_request_loop(HttpServer& server, const RequestWork& work) {
  // Shared with the threads, which may outlive the loop.
  static RequestThreads* const THREADS = new RequestThreads;
  while (auto request = server.next_request()) {
    // std::function needs a copyable job: the request rides in a shared pointer.
    std::shared_ptr<HttpRequest> shared(std::move(request));
    // Without a thread the request is dropped and its connection closed; the page sees a
    // network error and may try again.
    THREADS->run([shared, work]() mutable {
      run_request_thread(std::move(shared), work);
    });
  }
  server.close();
}

void http_accept_loop(std::shared_ptr<HttpServer> server, SharedServerState state) {
  run_request_loop(*server, [state](HttpRequest& request) { handle_request(request, state); });
}

void handle_request(HttpRequest& request, const SharedServerState& state) {
  route_request(request, *state);
}
