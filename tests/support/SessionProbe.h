// Sets up what a message session holds, for tests that start from a held message without
// recording or opening one first (the state a finished recording or an opened file leaves).
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>

#include "session/MessageSession.h"

namespace session {

class MessageSessionProbe {
 public:
  explicit MessageSessionProbe(MessageSession& session) : s_(session) {}
  MessageSessionProbe& Kind(MessageKind kind) {
    s_.kind_ = kind;
    return *this;
  }
  MessageSessionProbe& Bytes(std::shared_ptr<const QByteArray> bytes) {
    s_.bytes_ = std::move(bytes);
    return *this;
  }
  MessageSessionProbe& CurrentFile(const QString& file) {
    s_.currentFile_ = file;
    return *this;
  }
  MessageSessionProbe& SoundFile(const QString& file) {
    s_.soundFile_ = file;
    return *this;
  }
  MessageSessionProbe& VideoDataFile(const QString& file) {
    s_.videoDataFile_ = file;
    return *this;
  }
  MessageSessionProbe& RecordedAvi(const QString& file) {
    s_.recordedAvi_ = file;
    return *this;
  }
  MessageSessionProbe& HeaderOffset(int offset) {
    s_.headerOffset_ = offset;
    return *this;
  }
  // The clock as if it had started at `tick`.
  MessageSessionProbe& StartTick(uint32_t tick) {
    s_.clock_.startTick_ = tick;
    return *this;
  }

 private:
  MessageSession& s_;
};

}  // namespace session

namespace paneltest {

// The kind as the panel's behaviour numbers it: -1 none, 0 an AVI, 1 a message in memory, 2 a
// sound; tables of cases keep these numbers.
inline int KindCode(session::MessageKind kind) {
  switch (kind) {
    case session::MessageKind::Avi:
      return 0;
    case session::MessageKind::Message:
      return 1;
    case session::MessageKind::Sound:
      return 2;
    case session::MessageKind::None:
      break;
  }
  return -1;
}

}  // namespace paneltest
