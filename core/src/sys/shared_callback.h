// A callback shared by reference counting: copies hold the same callable, so a thread that runs
// it keeps it alive for as long as it runs, whoever else drops theirs meanwhile.
#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class SharedCallback;

template <class R, class... A>
class SharedCallback<R(A...)> {
 public:
  SharedCallback() = default;

  template <class F>
    requires(!std::same_as<std::decay_t<F>, SharedCallback> && std::is_invocable_r_v<R, F&, A...>)
  SharedCallback(F f)  // NOLINT: implicit, so a plain function or lambda can be assigned
      : fn_(std::make_shared<const std::function<R(A...)>>(std::move(f))) {}

  // An empty callback does nothing and gives the result type's default value.
  R operator()(A... args) const {
    if (!fn_ || !*fn_) return R();
    return (*fn_)(std::forward<A>(args)...);
  }

  explicit operator bool() const { return fn_ && *fn_; }

 private:
  std::shared_ptr<const std::function<R(A...)>> fn_;
};
