// What a message session needs of the players: the message player that plays a message from
// the bytes held, and the media player that plays AVI and sound files. The panel hands it its
// own; tests hand it a fake.
#pragma once

#include <QByteArray>
#include <QSize>
#include <memory>

namespace session {

class MessagePlayers {
 public:
  virtual ~MessagePlayers() = default;
  // The message player reads `stream` (its header area at `headerOffset`) for pictures of
  // `frame`; its answer: 1 it plays it, -1, -2, -4 pictures of another size class, -3 a size of
  // no class or a message that cannot be read.
  virtual int LoadMessage(std::shared_ptr<const QByteArray> stream, int headerOffset,
                          QSize frame) = 0;
  // The message player lets go of the message it holds.
  virtual void UnloadMessage() = 0;
  // The media player closes the file it has open (an AVI or a sound), so that the file can be
  // copied, replaced or removed.
  virtual void ReleaseMedia() = 0;
};

}  // namespace session
