// The result of an operation of our own layers that can fail: success, or a failure with the
// text to show. Failures are returned, never thrown, and never pass as success.
#pragma once

#include <QString>
#include <utility>

namespace platform {

class Status {
 public:
  static Status success() { return Status(); }
  static Status failure(QString error) { return Status(std::move(error)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const QString& error() const { return error_; }

 private:
  Status() = default;
  explicit Status(QString error) : ok_(false), error_(std::move(error)) {}
  bool ok_ = true;
  QString error_;
};

}  // namespace platform
