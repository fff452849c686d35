// Temporary stand-ins for the calls declared in pending.h; each does the least that keeps the
// program running until its real version replaces it.
#include "main/pending.h"

std::shared_ptr<UpdateState> update_state_init(ExitCallback on_exit) {
  auto state = std::make_shared<UpdateState>();
  state->on_exit = std::move(on_exit);
  return state;
}
void old_exe_cleanup(fs::path) {}
void delayed_update_check_thread(std::shared_ptr<UpdateState>) {}

PcAudioStart start_pc_audio() {
  PcAudioStart start;
  start.error = "el audio no respondió";
  return start;
}

void stop_capture() {}
