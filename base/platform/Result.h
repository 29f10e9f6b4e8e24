// The result of an operation that gives a value when it succeeds: the value, or the error that
// says why there is none. The error is a Status (the text to show) unless the caller branches
// on the kind of failure; then it is that operation's own enum of reasons, whose
// value-initialised member means "no error" (for example messagefile::ReadError::None).
// Whether it succeeded is decided by the value alone: a failure never passes as success.
#pragma once

#include "platform/Status.h"

#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

template <typename T, typename E = Status>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::decay_t<T>, std::decay_t<E>>,
                "a value and its error must be told apart by type");

 public:
  // Success: `return value;`
  Result(T value) : value_(std::move(value)), error_(noError()) {}
  // Failure: `return Status::failure(text);` or `return ReadError::NoVideo;`. A Status that
  // says success is no reason: it becomes a failure without a text of its own.
  Result(E error) : error_(std::move(error)) {
    if constexpr (std::is_same_v<E, Status>) {
      if (error_.ok()) error_ = Status::failure(QStringLiteral("failed without a reason"));
    }
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; asking a failure for it is a fault of the caller and stops the program.
  const T& value() const& { return checkedValue(); }
  T& value() & { return checkedValue(); }
  T&& value() && { return std::move(checkedValue()); }
  const T* operator->() const { return &checkedValue(); }
  const T& operator*() const& { return checkedValue(); }

  // The value, or `fallback` on a failure.
  T valueOr(T fallback) const { return ok() ? *value_ : std::move(fallback); }

  // Why there is no value; on success the "no error" of E (Status::success(), or E{}).
  const E& error() const { return error_; }

 private:
  static E noError() {
    if constexpr (std::is_same_v<E, Status>)
      return Status::success();
    else
      return E{};
  }
  const T& checkedValue() const {
    if (!value_) qFatal("platform::Result: the value of a failure was asked for");
    return *value_;
  }
  T& checkedValue() {
    if (!value_) qFatal("platform::Result: the value of a failure was asked for");
    return *value_;
  }

  std::optional<T> value_;
  E error_;
};

}  // namespace platform
