// POSIX side, for the native build and its tests: a process is waited for through its pidfd.
#include <poll.h>
#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "process_control.h"

extern char** environ;

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

IoStatus start_detached_program(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& folder) {
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return IoStatus::from_code(static_cast<unsigned long>(error));
  // The child is never waited for; SIGCHLD's default leaves it a zombie until this process
  // ends, which the installer does at once.
  return IoStatus::success();
}

bool wait_for_process_end(std::uint32_t pid, std::chrono::milliseconds limit) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return false;
  pollfd item{fd, POLLIN, 0};
  while (::poll(&item, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
  }
  ::close(fd);
  return true;
}
