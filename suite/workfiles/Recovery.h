// Finding the working files of a recording that was never saved (the program was killed, it
// crashed, the session ended) and turning them into what a Stop would have made: a message
// through the assembler, an AVI, or a WAV for a sound-only recording. Files too damaged for
// that are moved into a folder the caller names instead of being deleted.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "platform/Result.h"
#include "workfiles/RecordingMarker.h"

namespace workfiles {

struct UnsavedRecording {
  QString folder;
  RecordingMarker marker;
  int64_t milliseconds = 0;  // how long it lasts, as far as the files tell before sealing
  QStringList files;         // the working files present, full paths
};

// The unsaved recording whose marker lies in `folder`: nothing when there is no marker, the
// marker says saved, or none of its working files is left. Reads only (the files are not
// touched); a marker that cannot be read is a failure.
platform::Result<std::optional<UnsavedRecording>> FindUnsaved(const QString& folder);

struct RecoverRequest {
  QString stub;             // the player stub, for a message
  QString output;           // the file to make (.exe, .avi or .wav, as the kind asks)
  QString recoveredFolder;  // where damaged files go ("Data/Recovered" of the caller)
};

struct Recovered {
  RecordingKind kind = RecordingKind::Message;
  QString output;
  uint32_t pictures = 0;            // whole pictures kept (none for sound only)
  int64_t pictureMilliseconds = 0;  // time of the last picture
  int64_t soundMilliseconds = 0;    // length of the whole sound blocks kept
  QString note;                     // what was left out, if anything (a sound file lost)
};

struct RecoverFailure {
  QString reason;   // why nothing could be made
  QString movedTo;  // the folder the files were moved into; empty when they stayed
};

using RecoverResult = platform::Result<Recovered, RecoverFailure>;

// The extension of the file a recording of `kind` becomes: "exe", "avi" or "wav".
QString OutputExtension(RecordingKind kind);

// Copies `from` to `to` through a pending file: `to` is the whole copy or what it was.
platform::Status CopyWhole(const QString& from, const QString& to);

// Seals the working files of `folder` and makes `request.output` from them as after a Stop;
// the marker then says saved. When the files hold nothing that can be made whole (no whole
// picture, no whole sound block, a header that is not there), they and the marker are moved into
// a new folder under `request.recoveredFolder` and the failure says why and where. An output of
// the wrong kind, a missing stub or a target that cannot be written fail without moving anything.
RecoverResult Recover(const QString& folder, const RecoverRequest& request);

}  // namespace workfiles
