// State of the current message: which kind is current and where it is held.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace app {

struct MessageState {
  int HeaderOffset = 0;  // offset of the header area in the player stub; 0 until located
  int MessageKind = -1;  // -1 none, 0 AVI file, 1 self-playing message in memory, 2 sound file
  // The message held in memory: an opened message read whole, or the last recording's message
  // mapped from its assembled file (shared with the player, which plays from the same bytes).
  std::shared_ptr<const QByteArray> MessageStream;
  QString CurrentFile;                     // the AVI file
  QString SoundFile;                       // the WAV file
  bool SaveCancelled = false;              // the last save dialog was cancelled
  QString SavedFile;                       // the file written by the last save
  QString SaveTarget;                      // target name of the last video save
  QString SoundSaveTarget;                 // target name of the last sound save
  std::array<uint8_t, 96> MediaDetails{};  // media information of the current AVI
  QString LastVideoFolder;  // where the last message or AVI save went; empty: Data/Video
  QString LastAudioFolder;  // where the last sound save went; empty: Data/Audio
};

}  // namespace app
