// The small file beside the working files of a recording that says what they are: the kind of
// recording, its size class and picture size, when it started, whether it still runs and
// whether it was saved. The owner of the working files writes it (whole, through a pending
// file) when a recording starts and when it stops or is sealed; the panel marks it saved at
// every save. A recording that a crash or a kill interrupted is found by it at the next start.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/Result.h"
#include "platform/Status.h"

namespace workfiles {

inline constexpr const char* kMarkerFile = "ovRecording.mark";
// The working files of each kind, in the recording's folder.
inline constexpr const char* kMessageVideoFile = "ovAviFile.dat";
inline constexpr const char* kMessageSoundFile = "ovAudio.dat";
inline constexpr const char* kAviFile = "ovAVIFile.avi";
inline constexpr const char* kSoundOnlyFile = "ovAudio.wav";

enum class RecordingKind { Message, Avi, Sound };

enum class RecordingState {
  Recording,  // the files grow; a marker found in this state lost its program
  Sealed,     // a signal ended the program; the files were cut to whole records
  Stopped,    // the recording ended normally
};

struct RecordingMarker {
  RecordingKind kind = RecordingKind::Message;
  int sizeClass = -1;  // 0 Small, 1 Big, 2 VGA; -1 for sound only
  QSize pictureSize;   // of the recorded pictures (none for sound only)
  bool sound = true;   // a message or an AVI has sound
  QDateTime started;   // UTC
  RecordingState state = RecordingState::Recording;
  bool saved = false;

  bool operator==(const RecordingMarker&) const = default;
};

QString MarkerPath(const QString& folder);

// Writes the marker into `folder` (replacing a marker there whole).
platform::Status WriteMarker(const QString& folder, const RecordingMarker& marker);
// Reads the marker of `folder`; nothing when there is none; a failure when it cannot be read.
platform::Result<std::optional<RecordingMarker>> ReadMarker(const QString& folder);
// The panel saved the recording of `folder`: its marker says so from now on. Nothing to do (and
// success) when the folder has no marker.
platform::Status MarkSaved(const QString& folder);
// Sets the state of the marker of `folder`, keeping the rest.
platform::Status MarkState(const QString& folder, RecordingState state);
// Removes the marker (the working files were let go of).
void RemoveMarker(const QString& folder);

// The text form of the marker ("key=value" lines) and back.
QByteArray MarkerText(const RecordingMarker& marker);
std::optional<RecordingMarker> ParseMarker(const QByteArray& text);

}  // namespace workfiles
