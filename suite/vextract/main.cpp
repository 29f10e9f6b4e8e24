// _VExtract.exe: the player stub. A copy of it with a message appended plays that message;
// the plain stub says that it holds none.
#include "AttachedMessage.h"

#include <cstdio>

int main() {
  const vextract::AttachedMessage message = vextract::FindAttachedMessage(vextract::OwnProgramPath());
  switch (message.state) {
    case vextract::AttachedMessage::State::None:
      std::puts("This program holds no message.");
      return 0;
    case vextract::AttachedMessage::State::Broken:
      std::fprintf(stderr, "The message in this program is damaged: %s\n", message.problem.c_str());
      return 1;
    case vextract::AttachedMessage::State::Present:
      std::printf("This program holds a %ux%u message of %u frames; it cannot be played here yet.\n",
                  message.summary.header.width, message.summary.header.height, message.summary.frameCount);
      return 0;
  }
  return 1;
}
