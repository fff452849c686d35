#include "install/install.h"
#include "sys/process_control.h"

void wait_for_pid(std::uint32_t pid) {
  if (pid != 0) wait_for_process_end(pid, std::chrono::milliseconds(20000));
}
