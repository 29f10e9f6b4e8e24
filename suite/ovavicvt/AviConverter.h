// Converts an AVI file, or any other video FFmpeg reads (MP4, MOV, MKV, WebM, OGG), into a
// self-playing message: the pictures are coded as H.263 at the
// message size, the sound (when the AVI has a sound stream) as GSM 6.10 at 11025 Hz mono, and
// both are assembled with the player stub. Progress goes to a window as the converter messages,
// which the window may answer with kStopConverting to stop; the target appears only when the
// whole message has been written, and a stopped or failed conversion leaves nothing behind.
#pragma once

#include <QString>

#include "platform/MessageWindow.h"
#include "platform/Status.h"

namespace ovavicvt {

// The highest picture rate of a message made from a video other than an AVI: the panel's
// highest recording rate. Faster and variable-rate sources are sampled to it by their own times.
inline constexpr int kMaxMessageRate = 30;

class AviConverter {
 public:
  explicit AviConverter(QString stubPath) : stubPath_(std::move(stubPath)) {}

  // quality 1..100 (clamped). window may be null (no progress messages).
  platform::Status convert(const QString& source, const QString& target, int quality,
                           platform::WindowHandle window) const;

  // The player stub beside the running program: its folder + "_VExtract.exe".
  static QString programStub();

 private:
  QString stubPath_;
};

}  // namespace ovavicvt
