// The single-instance marker: a per-user named lock held for as long as this object (in the
// panel: the process) lives. A second process asking for the same name learns that it already
// exists; the lock goes away with the process that held it, however that process ends.
#pragma once

#include <QString>

namespace platform {

class SingleInstance {
 public:
  enum class State {
    Created,         // this process holds the marker now
    AlreadyExisted,  // another live process holds it
    Failed,          // no marker could be made (the caller runs as if it were first)
  };

  // `folder` empty: the per-user runtime folder.
  explicit SingleInstance(const QString& name, const QString& folder = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  State state() const { return state_; }
  bool alreadyExisted() const { return state_ == State::AlreadyExisted; }

 private:
  State state_ = State::Failed;
  int fd_ = -1;  // the locked file, kept open while the marker is held
};

}  // namespace platform
