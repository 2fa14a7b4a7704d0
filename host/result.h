// The one way the library says how a step went: a Result holds either the value asked for or a
// Failure, which says what went wrong. host/, image/, fs/ and content/ never print, exit or
// throw; the front ends turn a Failure into the message they print.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

struct Failure {
  // What went wrong, in the words the commands print after `dskutil: IMAGE: NAME: `.
  std::string message;
  // Which of its failures a layer met, as that layer's own enumeration, for a caller that acts
  // on it (the menu words some failures its own way); 0 where the layer gives none.
  int reason = 0;
  // The host system's error number where the host refused (errno), otherwise 0.
  int system_error = 0;
  // The line of a text input that the failure is on, counting from 1; 0 when none.
  std::size_t line = 0;

  template <typename Reason>
  Reason reason_as() const {
    return static_cast<Reason>(reason);
  }
};

// A Failure with the layer's reason.
template <typename Reason>
Failure fail(Reason reason, std::string message, int system_error = 0) {
  return Failure{std::move(message), static_cast<int>(reason), system_error};
}
inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, Failure>);

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure what) : state_(std::in_place_index<1>, std::move(what)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure& failure() const& { return std::get<1>(state_); }
  Failure&& failure() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Failure> state_;
};

// A step that gives nothing but whether it went: ok, or a Failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure what) : failure_(std::move(what)) {}

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }

  const Failure& failure() const& { return *failure_; }
  Failure&& failure() && { return std::move(*failure_); }

 private:
  std::optional<Failure> failure_;
};

using Status = Result<void>;
