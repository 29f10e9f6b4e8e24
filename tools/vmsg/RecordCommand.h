// "vmsg record": records a video message from the capture and sound devices exactly as the panel
// does (compressed recording into the two working files, then the assembler with the player
// stub). The recording itself is a small class so that tests drive it on a manual clock.
#pragma once

#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>

#include "olvvmad/WavRecorder.h"
#include "ovvideo/OvVideo.h"
#include "platform/MessageWindow.h"
#include "platform/Status.h"

namespace vmsg {

// What a recording becomes, told by the output's extension: a message (.exe), an AVI (.avi) or
// a sound-only WAV (.wav), as the panel's three kinds of recording.
enum class RecordKind { Message, Avi, Sound };

struct RecordOptions {
  int seconds = 5;
  QSize size{176, 144};  // 176x144, 352x288 or 640x480
  QString device;        // empty: the first device
  int quality = 68;      // 1..100
  int frameRate = 15;    // pictures per second, 1..30
  bool sound = true;
  QString stub;  // empty: _VExtract.exe beside vmsg
  QString output;
  RecordKind kind = RecordKind::Message;
  // The folder of the working files, kept afterwards (a recording cut short by a kill is
  // recovered from it); empty: a private folder removed at the end.
  QString work;
};

// Reads the options after "record"; nothing (and the reason in `error`) on bad usage.
std::optional<RecordOptions> ParseRecordOptions(const QStringList& arguments, QString& error);

// One recording: start() opens the devices and starts recording into the working folder,
// stop() ends it and waits for the library's end report, assemble() writes the message, the AVI
// or the WAV and marks the working files saved.
class MessageRecording {
 public:
  MessageRecording();
  ~MessageRecording();
  MessageRecording(const MessageRecording&) = delete;
  MessageRecording& operator=(const MessageRecording&) = delete;

  platform::Status start(const RecordOptions& options);
  platform::Status stop();
  platform::Status assemble(const QString& stub, const QString& target);

  QString workingFolder() const { return work_.isEmpty() ? folder_.path() : work_; }
  QString workingFile(const char* name) const {
    return QDir(workingFolder()).filePath(QString::fromLatin1(name));
  }
  QSize pictureSize() const { return pictureSize_; }
  int pictures() const { return pictures_; }

 private:
  void onMessage(platform::Message& message);
  platform::Status assembleMessage(const QString& stub, const QString& target);

  QTemporaryDir folder_;
  QString work_;
  RecordKind kind_ = RecordKind::Message;
  std::unique_ptr<olvvmad::WavRecorder> soundOnly_;
  QWidget parent_;
  platform::MessageWindow window_;
  HCAPWND capture_ = nullptr;
  bool sound_ = false;
  bool ended_ = false;
  bool diskFull_ = false;
  QSize pictureSize_;
  int pictures_ = 0;
};

int RunRecordCommand(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
