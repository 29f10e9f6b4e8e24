// _VExtract.exe: the player stub. A copy of it with a message appended plays that message in a
// window of its own and exits when the message ends or the window is closed; the plain stub
// says that it holds none.
#include <QApplication>

#include <cstdio>

#include "AttachedMessage.h"
#include "player/MessagePlayback.h"

int main(int argc, char** argv) {
  const QString self = vextract::OwnProgramPath();
  const vextract::AttachedMessage message = vextract::FindAttachedMessage(self);
  switch (message.state) {
    case vextract::AttachedMessage::State::None:
      std::puts("This program holds no message.");
      return 0;
    case vextract::AttachedMessage::State::Broken:
      std::fprintf(stderr, "The message in this program is damaged: %s\n", message.problem.c_str());
      return 1;
    case vextract::AttachedMessage::State::Present:
      break;
  }
  QApplication app(argc, argv);
  return player::PlayAttachedMessage(self, message.summary.headerOffset);
}
