// Sets an environment variable for the length of a test and puts back what was there before.
#pragma once
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "sys/wide.h"
#else
#include <cstdlib>
#endif

#include "sys/folders.h"

class ScopedEnv {
 public:
  // value nothing: the variable is removed for the test.
  ScopedEnv(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), old_(get_env(name_)) {
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    SetEnvironmentVariableW(to_wide(name_).c_str(), value ? to_wide(*value).c_str() : nullptr);
#else
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};
