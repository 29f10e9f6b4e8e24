/*
 * Turns the working files of an interrupted recording into a finished output. FindUnsaved only
 * reads: it returns the marker, the working files that exist and an estimated length. Recover
 * checks the output's extension, seals the working files in place, then builds the output (a
 * message through messagefile::MakeMessage with the player stub, otherwise a whole copy through a
 * pending file) and marks the marker saved. When sealing leaves nothing usable, keepAside moves
 * the files and the marker into a new folder under the recovered folder. KillPoint::at("assemble")
 * sits between sealing and building, so tests can stop there.
 */
#include "workfiles/Recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

#include "gsm610/Gsm610.h"
#include "gsm610/Gsm610Wav.h"
#include "messagefile/MessageAssembler.h"
#include "platform/LittleEndian.h"
#include "platform/PendingFile.h"
#include "workfiles/AviSeal.h"
#include "workfiles/KillPoint.h"
#include "workfiles/Seal.h"

namespace workfiles {

namespace {

// The video file comes first; FindUnsaved takes its length from the first file that exists.
QStringList workingFiles(const RecordingMarker& marker) {
  switch (marker.kind) {
    case RecordingKind::Message:
      return marker.sound ? QStringList{kMessageVideoFile, kMessageSoundFile}
                          : QStringList{kMessageVideoFile};
    case RecordingKind::Avi:
      return {kAviFile};
    case RecordingKind::Sound:
      break;
  }
  return {kSoundOnlyFile};
}

// Time of the last whole frame record, reading the heads only.
int64_t lastRecordTime(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const int64_t size = file.size();
  int64_t at = 0;
  uint32_t last = 0;
  std::array<uint8_t, kFrameHeadBytes> head;
  // Each record's head holds its total length in the first word and its time in the second. With
  // records of 100 and 200 bytes and a torn one at 300 of a 350-byte file, the third head claims
  // more than the 50 bytes left, so the loop ends there and returns the second record's time.
  while (at + int64_t{kFrameHeadBytes} <= size) {
    if (!file.seek(at) ||
        file.read(reinterpret_cast<char*>(head.data()), head.size()) != qint64(head.size()))
      break;
    const uint32_t length = platform::GetLe32(head.data());
    // A length below the head size would never move `at` forward; the check also stops at a record
    // torn by the end of the file.
    if (length < kFrameHeadBytes || at + length > size) break;
    last = platform::GetLe32(head.data() + 4);
    at += length;
  }
  // 0 when the file cannot be opened or holds no whole record.
  return last;
}

RecoverFailure keepAside(const QString& folder, const RecoverRequest& request,
                         const RecordingMarker& marker, const QString& why) {
  RecoverFailure failure{why, QString()};
  // Without a recovered folder the files stay where they are and movedTo stays empty.
  if (request.recoveredFolder.isEmpty()) return failure;
  const QString name = QStringLiteral("Recording %1")
                           .arg(marker.started.toString(QStringLiteral("yyyy-MM-dd HHmmss")));
  QDir base(request.recoveredFolder);
  QString target = base.filePath(name);
  // An existing folder of the same name is passed over with " (2)", " (3)" and so on.
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = base.filePath(name + QStringLiteral(" (%1)").arg(n));
  if (!QDir().mkpath(target)) {
    failure.reason +=
        QStringLiteral(" The files stay where they are: %1 cannot be made.").arg(target);
    return failure;
  }
  QStringList names = workingFiles(marker);
  names << kMarkerFile;
  for (const QString& file : names) {
    const QString from = QDir(folder).filePath(file);
    if (!QFileInfo::exists(from)) continue;
    const QString to = QDir(target).filePath(file);
    // Another file system takes a copy; the original goes only once the copy is whole.
    if (!QFile::rename(from, to) && (!QFile::copy(from, to) || !QFile::remove(from))) {
      failure.reason += QStringLiteral(" %1 could not be moved to %2.").arg(from, target);
      return failure;
    }
  }
  // Still a failure: the recording was not recovered, only moved aside.
  failure.movedTo = target;
  return failure;
}

}  // namespace

// Copies in 1 MiB pieces into a pending file beside `to`; commit runs only after every piece was
// written and the source read without error.
platform::Status CopyWhole(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return platform::Status::failure("Cannot read " + from);
  auto pending = platform::PendingFile::Beside(to);
  if (!pending) return pending.error();
  QByteArray chunk;
  // An empty read ends the loop both at the end and on an error; the check below tells them apart.
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    if (platform::Status s = pending.value().write(chunk); !s) return s;
  }
  if (in.error() != QFileDevice::NoError) return platform::Status::failure("Cannot read " + from);
  return pending.value().commit();
}

QString OutputExtension(RecordingKind kind) {
  switch (kind) {
    case RecordingKind::Message:
      return QStringLiteral("exe");
    case RecordingKind::Avi:
      return QStringLiteral("avi");
    case RecordingKind::Sound:
      break;
  }
  return QStringLiteral("wav");
}

platform::Result<std::optional<UnsavedRecording>> FindUnsaved(const QString& folder) {
  const auto read = ReadMarker(folder);
  if (!read) return read.error();
  // A marker already saved, or no marker, gives nothing to offer.
  if (!read.value() || read.value()->saved) return std::optional<UnsavedRecording>();
  UnsavedRecording found;
  found.folder = folder;
  found.marker = **read;
  QDateTime lastWrite;
  for (const QString& name : workingFiles(found.marker)) {
    const QFileInfo info(QDir(folder).filePath(name));
    if (!info.exists()) continue;
    found.files << info.filePath();
    if (!lastWrite.isValid() || info.lastModified() > lastWrite) lastWrite = info.lastModified();
  }
  // A marker with none of its working files left also gives nothing.
  if (found.files.isEmpty()) return std::optional<UnsavedRecording>();
  const QString first = found.files.first();
  switch (found.marker.kind) {
    case RecordingKind::Message:
      found.milliseconds = QFileInfo(first).fileName() == QLatin1String(kMessageVideoFile)
                               ? lastRecordTime(first)
                               : 0;
      break;
    case RecordingKind::Sound: {
      const int64_t data = QFileInfo(first).size() - int64_t(gsm610::Gsm610Wav::kHeaderBytes);
      // Assumes 11025 samples per second; the data size is the file size less the WAV header,
      // never below 0.
      found.milliseconds = GsmMilliseconds(std::max<int64_t>(0, data), 11025);
      break;
    }
    case RecordingKind::Avi:
      // The AVI's lengths are only known once it is sealed: the time it was last written to.
      found.milliseconds = std::max<int64_t>(0, found.marker.started.msecsTo(lastWrite));
      break;
  }
  return std::optional<UnsavedRecording>(found);
}

RecoverResult Recover(const QString& folder, const RecoverRequest& request) {
  const auto read = ReadMarker(folder);
  if (!read) return RecoverFailure{read.error().error(), QString()};
  if (!read.value())
    return RecoverFailure{QStringLiteral("%1 holds no recording.").arg(folder), QString()};
  const RecordingMarker marker = **read;
  const QString extension = OutputExtension(marker.kind);
  // Case-insensitive, so "Take.AVI" is accepted for an AVI recording.
  if (QFileInfo(request.output).suffix().compare(extension, Qt::CaseInsensitive) != 0)
    return RecoverFailure{QStringLiteral("The recording in %1 becomes a .%2 file, not %3.")
                              .arg(folder, extension, QFileInfo(request.output).fileName()),
                          QString()};
  const auto path = [&folder](const char* name) { return QDir(folder).filePath(name); };

  Recovered made;
  made.kind = marker.kind;
  made.output = request.output;
  switch (marker.kind) {
    case RecordingKind::Message: {
      if (!QFileInfo(request.stub).isFile())
        return RecoverFailure{QStringLiteral("No player stub at %1.").arg(request.stub), QString()};
      const auto frames = SealFrameRecords(path(kMessageVideoFile));
      if (!frames || frames->records == 0)
        return keepAside(folder, request, marker,
                         frames ? QStringLiteral("The recording holds no whole picture.")
                                : frames.error().error());
      made.pictures = frames->records;
      made.pictureMilliseconds = frames->lastTimeMs;
      QString sound;
      if (marker.sound) {
        const auto sealed = SealGsmWav(path(kMessageSoundFile));
        if (sealed) {
          sound = path(kMessageSoundFile);
          made.soundMilliseconds = GsmMilliseconds(sealed->dataBytes, sealed->samplesPerSec);
        } else {
          made.note = QStringLiteral("The sound was lost: %1").arg(sealed.error().error());
        }
      }
      KillPoint::at("assemble");
      int headerOffset = 0;
      const messagefile::MakeResult message = messagefile::MakeMessage(
          request.stub, path(kMessageVideoFile), sound, request.output,
          static_cast<uint16_t>(marker.pictureSize.width()),
          static_cast<uint16_t>(marker.pictureSize.height()), headerOffset);
      if (!message) return RecoverFailure{message.error().text, QString()};
      break;
    }
    case RecordingKind::Avi: {
      const auto sealed = SealAvi(path(kAviFile));
      if (!sealed || sealed->pictures == 0)
        return keepAside(folder, request, marker,
                         sealed ? QStringLiteral("The recording holds no whole picture.")
                                : sealed.error().error());
      made.pictures = sealed->pictures;
      // 250 pictures at 40000 microseconds give 250 x 40000 / 1000 = 10000 ms; the product is
      // taken in 64 bits.
      made.pictureMilliseconds = int64_t{sealed->pictures} * sealed->microsecondsPerPicture / 1000;
      made.soundMilliseconds = sealed->soundMilliseconds;
      KillPoint::at("assemble");
      // The sealed working AVI stays in the folder; the output is a copy.
      if (platform::Status s = CopyWhole(path(kAviFile), request.output); !s)
        return RecoverFailure{s.error(), QString()};
      break;
    }
    case RecordingKind::Sound: {
      const auto sealed = SealGsmWav(path(kSoundOnlyFile));
      if (!sealed || sealed->dataBytes == 0)
        return keepAside(folder, request, marker,
                         sealed ? QStringLiteral("The recording holds no whole sound block.")
                                : sealed.error().error());
      made.soundMilliseconds = GsmMilliseconds(sealed->dataBytes, sealed->samplesPerSec);
      KillPoint::at("assemble");
      if (platform::Status s = CopyWhole(path(kSoundOnlyFile), request.output); !s)
        return RecoverFailure{s.error(), QString()};
      break;
    }
  }
  // The output already exists, so a marker that cannot be updated adds only a note and the result
  // stays a success.
  if (platform::Status s = MarkSaved(folder); !s)
    made.note += QStringLiteral(" The marker could not be updated: %1").arg(s.error());
  return made;
}

}  // namespace workfiles
