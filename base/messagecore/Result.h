// The result of a core operation that gives a value when it succeeds: the value, or the error
// that says why there is none. The error type's value-initialised member means "no error"
// (ReadError::None, an empty CheckFailure). Plain C++: asking a failure for its value is a
// fault of the caller and aborts the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

namespace messagecore {

template <typename T, typename E>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::decay_t<T>, std::decay_t<E>>,
                "a value and its error must be told apart by type");

 public:
  // Success: `return value;`
  Result(T value) : value_(std::move(value)), error_{} {}
  // Failure: `return ReadError::NoVideo;`
  Result(E error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return checkedValue(); }
  T& value() & { return checkedValue(); }
  T&& value() && { return std::move(checkedValue()); }
  const T* operator->() const { return &checkedValue(); }
  const T& operator*() const& { return checkedValue(); }

  // The value, or `fallback` on a failure.
  T valueOr(T fallback) const { return ok() ? *value_ : std::move(fallback); }

  // Why there is no value; E{} on success.
  const E& error() const { return error_; }

 private:
  const T& checkedValue() const {
    if (!value_) failedValue();
    return *value_;
  }
  T& checkedValue() {
    if (!value_) failedValue();
    return *value_;
  }
  [[noreturn]] static void failedValue() {
    std::fputs("messagecore::Result: the value of a failure was asked for\n", stderr);
    std::abort();
  }

  std::optional<T> value_;
  E error_;
};

}  // namespace messagecore
