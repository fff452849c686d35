// Starting a program and ending this process exclude each other. Ending the process ends every
// other thread wherever it is; a thread ended inside the system's process creation leaves the
// new process created but never resumed (the creating call resumes it last): a suspended
// process that lives on for good and holds open whatever it inherited, this program's own
// output among it, so whoever waits for that output to close waits forever.
#pragma once
#include <chrono>
#include <mutex>

class StartGate {
 public:
  // Held for the length of one start (CreateProcess, ShellExecute); waits while another runs.
  // Once the gate is closed, it waits for good: the process is about to end.
  std::unique_lock<std::timed_mutex> enter() { return std::unique_lock<std::timed_mutex>(mutex_); }

  // Lets no start begin any more and waits up to `limit` for the one under way. False when a
  // start was still under way at the limit (the gate then stays open to it).
  bool close_for_good(std::chrono::milliseconds limit) { return mutex_.try_lock_for(limit); }

 private:
  std::timed_mutex mutex_;
};

// The process's gate: every start of a program goes through it, and end_process closes it.
StartGate& program_start_gate();
