// Turns a message (.exe), an AVI or a WAV file into a standard file that browsers and phones
// play: MP4 (H.264 + AAC) or WebM (VP9 + Opus), as ExportSettings says. A message keeps its
// picture size and its own picture times (each picture shown from its time until the next one's,
// as the message player shows it; a picture replaced at the same moment is left out), and all of
// its sound; an AVI keeps its size (made even) and times; a WAV becomes sound only (an M4A-style
// MP4 with AAC, or a WebM with Opus). The file is written beside the target and renamed over it
// only when complete: a Cancel, a full disk or an encoder failure leave no partial file and an
// existing target as it was. Runs on any thread; the callbacks are called on that thread.
#pragma once

#include <QString>

#include "ovexport/ExportSettings.h"
#include "platform/Status.h"

namespace ovexport {

class VideoExporter {
 public:
  // What the source is, by its contents (a message's marker, "RIFF....AVI ", "RIFF....WAVE").
  enum class SourceKind { Message, Avi, Wave, Unknown };
  static SourceKind KindOf(const QString& path);

  platform::Status exportFile(const QString& source, const QString& target,
                              const ExportSettings& settings,
                              const ExportCallbacks& callbacks = {}) const;
};

}  // namespace ovexport
