#include <chrono>
#include <thread>

#include "main/modes.h"
#include "sys/folders.h"

void run_normal_start(const Args&) {
  create_folders(data_dir());
  // The main thread has no work of its own once the program is up.
  while (true) std::this_thread::sleep_for(std::chrono::hours(1));
}
