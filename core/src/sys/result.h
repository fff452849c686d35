// A value or the text of what went wrong, for operations whose callers show or log the reason.
#pragma once
#include <optional>
#include <string>
#include <utility>

template <class T>
struct Result {
  std::optional<T> value;
  std::string error;  // empty when value is set

  static Result ok(T v) { return Result{std::move(v), {}}; }
  static Result fail(std::string why) { return Result{std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
};
