#include "session/MessageSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "messagefile/MessageFormat.h"
#include "outside/CaptureLibrary.h"
#include "platform/Files.h"
#include "platform/PendingFile.h"
#include "platform/WholeFile.h"

namespace session {

namespace {

QSize FrameOf(platform::SizeClass sizeClass) {
  const platform::PictureSize size = platform::DisplaySizeOf(sizeClass);
  return {size.width, size.height};
}

SaveFailure Because(SaveFailure::Reason reason) { return SaveFailure{reason, {}}; }

// Writes `bytes` as the whole of `target` with `permissions` (and the execute bits for a
// message), through a file beside it that replaces it only when whole.
platform::Status WriteFile(const QString& target, const QByteArray& bytes,
                           QFileDevice::Permissions permissions = MessageSession::kUserFile) {
  platform::Result<platform::PendingFile> pending = platform::PendingFile::Beside(target);
  if (!pending) return pending.error();
  platform::PendingFile& file = pending.value();
  if (platform::Status written = file.write(bytes); !written.ok()) return written;
  // Set before the rename, so the target never exists without them.
  if (!QFile::setPermissions(file.path(), permissions))
    return platform::Status::failure(QStringLiteral("Unable to set the permissions of ") + target);
  platform::CommitOptions options;
  options.executable = target.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive);
  return file.commit(options);
}

// Whether two names reach the same existing file.
bool SameFile(const QString& one, const QString& other) {
  const QString canonical = QFileInfo(one).canonicalFilePath();
  return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

}  // namespace

MessageSession::MessageSession(platform::ProgramFolders folders, platform::Clock& clock,
                               MessagePlayers& players)
    : folders_(std::move(folders)), players_(players), clock_(clock) {}

QString MessageSession::StubFile() const { return folders_.program + QLatin1String(kPlayerStub); }

int MessageSession::LocateHeader(const QString& path) {
  return messagefile::LocateHeader(path, headerOffset_);
}

// ---- A recording ----

void MessageSession::BeginRecording(bool video, bool audio) {
  // The held recording goes without a question, also from the player, so its bytes are not kept
  // through this recording nor let go of in the middle of its Stop.
  bytes_.reset();
  players_.UnloadMessage();
  kind_ = MessageKind::None;
  soundFile_.clear();
  recordedAvi_.clear();
  videoDataFile_.clear();
  if (!audio) return;
  if (video) {
    soundFile_ = folders_.state + QLatin1String(outside::kVideoSoundFile);
  } else {
    soundFile_ = folders_.state + QLatin1String(kSoundOnlyFile);
    currentFile_ = soundFile_;
  }
}

void MessageSession::PrepareAviRecording() {
  players_.ReleaseMedia();
  QFile::remove(folders_.state + QLatin1String(outside::kRecordedAviFile));
}

void MessageSession::VideoRecordingStarted(bool asMessage) {
  if (asMessage) {
    videoDataFile_ = folders_.state + QLatin1String(outside::kVideoDataFile);
  } else {
    videoDataFile_ = folders_.state + QLatin1String(outside::kRecordedAviFile);
    recordedAvi_ = videoDataFile_;
    currentFile_ = videoDataFile_;
  }
  clock_.Start();
}

void MessageSession::SoundRecordingStarted() {
  kind_ = MessageKind::Sound;
  clock_.Start();
}

void MessageSession::DropSoundRecording() { QFile::remove(soundFile_); }

void MessageSession::AbandonRecording() {
  soundFile_.clear();
  kind_ = MessageKind::None;
}

LoadedRecording MessageSession::LoadAssembledRecording() {
  // A working file: read back at once and removed, so it goes where the recording's other
  // working files are, and a data folder that could not be made loses nothing.
  const QString target = folders_.state + QLatin1String(kAssembledMessage);
  kind_ = MessageKind::Message;
  bytes_.reset();
  // A file left from before must not pass for this recording's message.
  QDir().mkpath(QFileInfo(target).path());
  QFile::remove(target);
  LoadedRecording loaded;
  const SaveResult saved = SaveTo(target);
  if (!saved) loaded.assembly = saved.error().assembly;

  // Mapped, not read: the file's pages are still in the page cache, so holding them costs
  // neither fresh memory nor a copy. The mapping outlives the file's name.
  std::shared_ptr<const QByteArray> stream = platform::MapWholeFile(target);
  QFile::remove(target);
  if (!stream || stream->isEmpty()) return loaded;
  bytes_ = stream;
  currentFile_ = target;
  loaded.held = true;
  loaded.playerReady =
      players_.LoadMessage(std::move(stream), headerOffset_, FrameOf(sizeClass_)) == 1;
  return loaded;
}

bool MessageSession::DropMessageOfOldFormat() {
  if (!bytes_) return false;
  platform::DeleteMatchingFiles(soundFile_);
  soundFile_.clear();
  bytes_.reset();
  kind_ = MessageKind::None;
  return true;
}

// ---- Opening ----

void MessageSession::LetGo() {
  players_.ReleaseMedia();
  if (!videoDataFile_.isEmpty()) {
    QFile::remove(videoDataFile_);
    videoDataFile_.clear();
  }
  if (!soundFile_.isEmpty()) {
    QFile::remove(soundFile_);
    soundFile_.clear();
  }
  recordedAvi_.clear();
  bytes_.reset();
  players_.UnloadMessage();  // the player lets go of the message too
  kind_ = MessageKind::None;
}

OpenFailure MessageSession::OpenMessage(const QString& file) {
  // Read, not mapped: the file stays the user's, who may change it while it is held.
  std::optional<QByteArray> whole = platform::ReadWholeFile(file);
  if (!whole) return OpenFailure::CannotRead;
  bytes_ = std::make_shared<const QByteArray>(std::move(*whole));
  LocateHeader(file);
  return OpenFailure::None;
}

OpenFailure MessageSession::OpenSound(const QString& file) {
  // The sound plays (and is saved) from a working copy in the working folder.
  QString copy;
  if (const std::optional<QString> reserved =
          platform::CreateTempFileName(folders_.state, QStringLiteral("_f_audio"))) {
    QFile::remove(*reserved);
    copy = reserved->left(reserved->size() - 4) + QStringLiteral(".wav");
  }
  QFile in(file);
  QByteArray bytes;
  const bool read = in.open(QIODevice::ReadOnly) && (bytes = in.readAll()).size() == in.size();
  if (copy.isEmpty() || !read || !WriteFile(copy, bytes)) return OpenFailure::CannotCopy;
  soundFile_ = copy;
  return OpenFailure::None;
}

void MessageSession::DropOpenedSound() {
  QFile::remove(soundFile_);
  soundFile_.clear();
}

void MessageSession::HoldOpenedAvi(const QString& file) {
  recordedAvi_ = file;
  kind_ = MessageKind::Avi;
}

// ---- Saving ----

SaveResult MessageSession::SaveTo(const QString& target, Source source,
                                  QFileDevice::Permissions permissions) {
  if (source == Source::OpenedFile) {
    // The opened file itself is saved already; copied onto itself it would only be at risk.
    if (SameFile(currentFile_, target)) return Because(SaveFailure::Reason::SameFile);
    return Copy(currentFile_, target);
  }
  switch (kind_) {
    case MessageKind::Sound:
      return SaveSound(target, permissions);
    case MessageKind::Avi:
      if (recordedAvi_.isEmpty()) return Because(SaveFailure::Reason::NothingHeld);
      return Copy(recordedAvi_, target);
    case MessageKind::Message:
      return SaveMessage(target, permissions);
    case MessageKind::None:
      break;
  }
  return Because(SaveFailure::Reason::NothingHeld);
}

SaveResult MessageSession::SaveMessage(const QString& target,
                                       QFileDevice::Permissions permissions) {
  // The bytes held are the message: written as they are. Without them (an opened message's
  // bytes are always held; a recording's only once assembled) the working files make it.
  if (bytes_) {
    if (!WriteFile(target, *bytes_, permissions)) {
      return SaveFailure{
          SaveFailure::Reason::CannotWrite,
          {QString::fromLatin1(messagefile::kTextDiskFull), true, messagefile::kStringDiskFull}};
    }
    return target;
  }
  const QSize frame = FrameOf(sizeClass_);
  const messagefile::MakeResult made =
      messagefile::MakeMessage(StubFile(), videoDataFile_, soundFile_, target,
                               uint16_t(frame.width()), uint16_t(frame.height()), headerOffset_);
  if (!made.ok()) return SaveFailure{SaveFailure::Reason::AssemblyFailed, made.error()};
  return target;
}

SaveResult MessageSession::SaveSound(const QString& target, QFileDevice::Permissions permissions) {
  // The media player holds the sound open while it plays it.
  players_.ReleaseMedia();
  QFile in(soundFile_);
  QByteArray bytes;
  if (!in.open(QIODevice::ReadOnly) || (bytes = in.readAll()).size() != in.size() ||
      in.error() != QFileDevice::NoError)
    return Because(SaveFailure::Reason::CannotRead);
  if (!WriteFile(target, bytes, permissions)) return Because(SaveFailure::Reason::CannotWrite);
  return target;
}

SaveResult MessageSession::Copy(const QString& source, const QString& target) {
  if (!platform::CopyFileOverwrite(source, target))
    return Because(SaveFailure::Reason::CannotWrite);
  return target;
}

}  // namespace session
