// The panel's side of saving and opening the current message: what the last save did and
// where its dialogs start. The message itself is held by the panel's message session.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace app {

struct MessageState {
  bool SaveCancelled = false;              // the last save dialog was cancelled
  QString SavedFile;                       // the file written by the last save
  QString SaveTarget;                      // target name of the last video save
  QString SoundSaveTarget;                 // target name of the last sound save
  std::array<uint8_t, 96> MediaDetails{};  // media information of the current AVI
  QString LastVideoFolder;  // where the last message or AVI save went; empty: Data/Video
  QString LastAudioFolder;  // where the last sound save went; empty: Data/Audio
};

}  // namespace app
