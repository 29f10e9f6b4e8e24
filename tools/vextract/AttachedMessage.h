// Finds the message appended to this program: reads the program's own file, finds the header
// area by its marker and checks the message the header names.
#pragma once

#include "messagefile/MessageCheck.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace vextract {

struct AttachedMessage {
  enum class State { None, Present, Broken };
  State state = State::None;
  std::string problem;                  // for Broken: one line
  QByteArray file;                      // the whole program file (valid for Present)
  messagefile::MessageSummary summary;  // for Present
};

// The running program's own file.
QString OwnProgramPath();

// Looks at the message file `path` (normally OwnProgramPath()).
AttachedMessage FindAttachedMessage(const QString& path);

}  // namespace vextract
