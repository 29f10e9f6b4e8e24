// The message the panel holds, without any of its windows: which kind it is, its bytes or files,
// the working files of a recording, the size class it was made in and the clock of a recording
// or playback; and what is done with it: a recording begun and ended, the recorded message
// assembled and held, a file opened, the held message saved to a file by one route (Save, the
// close prompt and the mail attachments all use it), and let go of. The panel's handlers read
// their controls, call the session and show what it answers.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSize>
#include <QString>
#include <memory>

#include "messagefile/MessageAssembler.h"
#include "platform/ProgramFolder.h"
#include "platform/Result.h"
#include "platform/SizeClass.h"
#include "session/MessageKind.h"
#include "session/MessagePlayers.h"
#include "session/RecordingClock.h"

namespace platform {
class Clock;
}  // namespace platform

namespace session {

// The file a sound-only recording writes, in the working folder.
inline constexpr const char* kSoundOnlyFile = "ovAudio.wav";
// Where a recorded message is assembled before it is held, below the working folder.
inline constexpr const char* kAssembledMessage = "Data/Video/AfterVideoStop.exe";
// The player stub every message is made from, in the program folder.
inline constexpr const char* kPlayerStub = "_VExtract.exe";

// Why a save wrote nothing.
struct SaveFailure {
  enum class Reason {
    None,
    NothingHeld,     // no message, or the AVI or sound it names is gone from the session
    CannotRead,      // the held sound file could not be read whole
    CannotWrite,     // the target could not be written whole (an existing one is as it was)
    SameFile,        // the target is the file copied: it is there already, and left alone
    AssemblyFailed,  // the message could not be assembled; `assembly` says why
  };
  Reason reason = Reason::None;
  // Why a message was not written, as the assembler tells it (a message written from the bytes
  // held that could not be written is told as the assembler tells a full disk).
  messagefile::MakeFailure assembly;
};
// The file written.
using SaveResult = platform::Result<QString, SaveFailure>;

// What loading the assembled recording gave.
struct LoadedRecording {
  bool held = false;                  // the message was assembled and is held
  bool playerReady = false;           // the message player can play it
  messagefile::MakeFailure assembly;  // why it was not held, when the assembler said
};

// What opening a file as the held message gave.
enum class OpenFailure { None, CannotRead, CannotCopy };

class MessageSession {
 public:
  MessageSession(platform::ProgramFolders folders, platform::Clock& clock, MessagePlayers& players);
  MessageSession(const MessageSession&) = delete;
  MessageSession& operator=(const MessageSession&) = delete;

  // ---- What is held ----
  MessageKind Kind() const { return kind_; }
  // The message in memory: an opened message read whole, or the last recording's message mapped
  // from its assembled file (shared with the message player, which plays from the same bytes).
  const std::shared_ptr<const QByteArray>& HeldBytes() const { return bytes_; }
  // The file the held message is shown and played as (an AVI, a sound, an opened message).
  const QString& CurrentFile() const { return currentFile_; }
  // The sound of the recording: its sound data file, a sound-only recording, or the working copy
  // of an opened sound.
  const QString& SoundFile() const { return soundFile_; }
  // The pictures of the running or last recording (its video data file, or its AVI).
  const QString& VideoDataFile() const { return videoDataFile_; }
  // The AVI held (recorded or opened).
  const QString& RecordedAvi() const { return recordedAvi_; }
  // Whether anything is held that can play.
  bool HoldsPlayable() const { return bytes_ || !soundFile_.isEmpty() || !recordedAvi_.isEmpty(); }
  // Offset of the header area in the player stub, or in the opened message; 0 until located.
  int HeaderOffset() const { return headerOffset_; }
  // The size class messages are made and shown in.
  platform::SizeClass SizeClass() const { return sizeClass_; }
  void SetSizeClass(platform::SizeClass sizeClass) { sizeClass_ = sizeClass; }
  const platform::ProgramFolders& Folders() const { return folders_; }
  QString StubFile() const;
  RecordingClock& Clock() { return clock_; }

  // Finds the header area in a player stub or message and keeps its offset (unchanged when
  // none is found); returns the offset.
  int LocateHeader(const QString& path);

  // ---- A recording ----
  // Lets go of what is held and names the files of a recording of these channels.
  void BeginRecording(bool video, bool audio);
  // An AVI recording is about to start: the media player lets go and the old AVI goes.
  void PrepareAviRecording();
  // The AVI recording started: it carries its sound itself.
  void AviRecordingStarted() { soundFile_.clear(); }
  // The capture library announced the recording (compressed or AVI): its file is named and the
  // clock starts.
  void VideoRecordingStarted(bool asMessage);
  // The sound-only recording started: a sound is held, the clock starts.
  void SoundRecordingStarted();
  // The sound-only recording could not start: its file goes.
  void DropSoundRecording();
  // A recording that did not start holds nothing.
  void AbandonRecording();
  // The sound-only recording ended: its sound is held.
  void EndSoundRecording() { kind_ = MessageKind::Sound; }
  // The compressed recording ended: its message is assembled from the working files, through
  // the one save route, into its fixed place, mapped, held and handed to the message player; the
  // assembled file's name goes (the mapping keeps its bytes). The working files stay, so a
  // failed assembly loses nothing.
  LoadedRecording LoadAssembledRecording();
  // The AVI recording ended: its file is held.
  void EndAviRecording() { kind_ = MessageKind::Avi; }
  // The camera's picture format changed: a message in memory is of the old size and goes, with
  // its sound; an AVI or a sound held stays. True when a message went.
  bool DropMessageOfOldFormat();

  // ---- Opening ----
  // Lets go of everything held: the players let go, the working files of the last recording go.
  void LetGo();
  // Lets go of the bytes held only (the panel is going; its players are gone already).
  void LetGoOfBytes() { bytes_.reset(); }
  // The opened file's name, whatever it turns out to be.
  void SetOpenedFile(const QString& file) { currentFile_ = file; }
  // Reads a message whole and locates its header; the message is held once the player took it
  // (HoldOpenedMessage).
  OpenFailure OpenMessage(const QString& file);
  void HoldOpenedMessage() { kind_ = MessageKind::Message; }
  // Copies a sound into the working folder, where it plays and is saved from.
  OpenFailure OpenSound(const QString& file);
  void HoldOpenedSound() { kind_ = MessageKind::Sound; }
  // The opened sound's copy goes again (the media player refused it).
  void DropOpenedSound();
  // An opened AVI is held.
  void HoldOpenedAvi(const QString& file);

  // ---- Saving ----
  // How a save writes: a copy of the opened file, or of what is held (an AVI copied, a sound
  // copied, a message written from the bytes held or, without them, assembled from the working
  // files). The target keeps the name given; a failure leaves an existing target as it was.
  enum class Source { Held, OpenedFile };
  SaveResult SaveTo(const QString& target, Source source = Source::Held,
                    QFileDevice::Permissions permissions = kUserFile);
  static constexpr QFileDevice::Permissions kUserFile =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
      QFileDevice::ReadOther;

 private:
  friend class MessageSessionProbe;  // tests: sets up what a session holds

  SaveResult SaveMessage(const QString& target, QFileDevice::Permissions permissions);
  SaveResult SaveSound(const QString& target, QFileDevice::Permissions permissions);
  static SaveResult Copy(const QString& source, const QString& target);

  platform::ProgramFolders folders_;
  MessagePlayers& players_;
  RecordingClock clock_;
  MessageKind kind_ = MessageKind::None;
  std::shared_ptr<const QByteArray> bytes_;
  QString currentFile_;
  QString soundFile_;
  QString videoDataFile_;
  QString recordedAvi_;
  int headerOffset_ = 0;
  platform::SizeClass sizeClass_ = platform::SizeClass::Small;
};

}  // namespace session
