// Stand-ins until the updater is built: a state that never changes, no clean-up, no check.
#include "update/update_state.h"

std::shared_ptr<UpdateState> update_state_init(ExitCallback on_exit) {
  auto state = std::make_shared<UpdateState>();
  state->on_exit = std::move(on_exit);
  return state;
}

void old_exe_cleanup(fs::path) {}

void delayed_update_check_thread(std::shared_ptr<UpdateState>) {}
