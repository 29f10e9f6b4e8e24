// The message session on its own: no window, a fake pair of players, a manual clock. A recording
// is begun, assembled, held, saved and let go of; each kind of file is opened and saved; failed
// saves leave an existing target as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

#include "MessageTestFiles.h"
#include "platform/ManualClock.h"
#include "session/MessageSession.h"
#include "support/FileConditions.h"

namespace {

using session::MessageKind;
using session::MessageSession;
using Reason = session::SaveFailure::Reason;

// Players that note what the session asked of them.
class FakePlayers : public session::MessagePlayers {
 public:
  int LoadMessage(std::shared_ptr<const QByteArray> stream, int headerOffset,
                  QSize frame) override {
    calls.push_back("load");
    loaded = std::move(stream);
    offset = headerOffset;
    size = frame;
    return answer;
  }
  void UnloadMessage() override {
    calls.push_back("unload");
    loaded.reset();
  }
  void ReleaseMedia() override { calls.push_back("release"); }

  int answer = 1;
  std::vector<std::string> calls;
  std::shared_ptr<const QByteArray> loaded;
  int offset = -1;
  QSize size;
};

bool MessageChecks(const QString& file, QString* why) {
  const messagetest::ProgramRun run =
      messagetest::Run(messagetest::PanelFile("vmsg"), {"check", file});
  *why = run.err + run.out;
  return run.exitCode == 0;
}

class MessageSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    folders.program = root.filePath("program/");
    folders.data = root.filePath("data/");
    folders.state = root.filePath("state/");
    for (const QString& folder : {folders.program, folders.data, folders.state, out("")})
      ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(messagetest::PanelFile("_VExtract.exe"),
                            folders.program + session::kPlayerStub));
    made = std::make_unique<MessageSession>(folders, clock, players);
    made->LocateHeader(made->StubFile());
  }
  QString out(const QString& name) const { return root.filePath("out/") + name; }
  QString state(const char* name) const { return folders.state + QString::fromLatin1(name); }
  // The working files a compressed recording with sound leaves.
  void LeaveWorkingFiles() {
    ASSERT_TRUE(QFile::copy(messagetest::DataFile("video.dat"), state("ovAviFile.dat")));
    ASSERT_TRUE(QFile::copy(messagetest::DataFile("sound.wav"), state("ovAudio.dat")));
  }
  // A compressed recording with sound, recorded, assembled and held.
  void Record() {
    s().SetSizeClass(platform::SizeClass::Big);
    s().BeginRecording(true, true);
    s().VideoRecordingStarted(true);
    LeaveWorkingFiles();
    const session::LoadedRecording loaded = s().LoadAssembledRecording();
    ASSERT_TRUE(loaded.held);
  }
  MessageSession& s() { return *made; }

  QTemporaryDir root;
  platform::ProgramFolders folders;
  platform::ManualClock clock{1000};
  FakePlayers players;
  std::unique_ptr<MessageSession> made;
};

// Record, load, save, let go: the message is assembled once, held as bytes the player shares,
// saved from those bytes (the working files are no longer needed for it) and let go of with its
// working files.
TEST_F(MessageSessionTest, RecordLoadSaveLetGo) {
  s().SetSizeClass(platform::SizeClass::Big);
  s().BeginRecording(true, true);
  EXPECT_EQ(s().SoundFile(), state("ovAudio.dat"));
  EXPECT_EQ(s().Kind(), MessageKind::None);
  clock.advance(250);
  s().VideoRecordingStarted(true);
  EXPECT_EQ(s().VideoDataFile(), state("ovAviFile.dat"));
  clock.advance(4200);
  EXPECT_EQ(s().Clock().Update(), 4200u);
  LeaveWorkingFiles();

  const session::LoadedRecording loaded = s().LoadAssembledRecording();
  ASSERT_TRUE(loaded.held);
  EXPECT_TRUE(loaded.playerReady);
  EXPECT_EQ(s().Kind(), MessageKind::Message);
  ASSERT_TRUE(s().HeldBytes());
  EXPECT_EQ(players.loaded, s().HeldBytes()) << "the player plays from the bytes held";
  EXPECT_EQ(players.size, QSize(352, 288));
  EXPECT_EQ(players.offset, s().HeaderOffset());
  EXPECT_FALSE(QFile::exists(state(session::kAssembledMessage)))
      << "the assembled file's name goes; its bytes stay mapped";

  // The working files go: a save needs only the bytes held.
  ASSERT_TRUE(QFile::remove(state("ovAviFile.dat")));
  const session::SaveResult saved = s().SaveTo(out("m.exe"));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, out("m.exe"));
  EXPECT_EQ(paneltest::ReadAll(out("m.exe")), *s().HeldBytes());
  EXPECT_TRUE(QFileInfo(out("m.exe")).isExecutable());
  QString why;
  EXPECT_TRUE(MessageChecks(out("m.exe"), &why)) << why.toStdString();
  QString info;
  ASSERT_TRUE(paneltest::Tool(messagetest::PanelFile("vmsg"), {"info", out("m.exe")}, &info));
  EXPECT_TRUE(info.contains("picture: 352x288")) << info.toStdString();

  players.calls.clear();
  const std::weak_ptr<const QByteArray> held = s().HeldBytes();
  s().LetGo();
  EXPECT_EQ(players.calls, (std::vector<std::string>{"release", "unload"}));
  EXPECT_TRUE(held.expired()) << "neither the session nor the player keeps the bytes";
  EXPECT_EQ(s().Kind(), MessageKind::None);
  EXPECT_FALSE(s().HoldsPlayable());
  EXPECT_FALSE(QFile::exists(state("ovAudio.dat")));
  EXPECT_TRUE(QFile::exists(out("m.exe")));
}

// A new recording lets go of the held one first, in the player too.
TEST_F(MessageSessionTest, ANewRecordingLetsGoOfTheHeldOne) {
  Record();
  const std::weak_ptr<const QByteArray> held = s().HeldBytes();
  players.calls.clear();
  s().BeginRecording(false, true);
  EXPECT_EQ(players.calls, (std::vector<std::string>{"unload"}));
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(s().SoundFile(), state("ovAudio.wav"));
  EXPECT_EQ(s().CurrentFile(), state("ovAudio.wav"));
  EXPECT_TRUE(s().VideoDataFile().isEmpty());
}

// An assembly that fails holds nothing and keeps the working files; the save route then tries
// the working files again, and says why it failed.
TEST_F(MessageSessionTest, AFailedAssemblyKeepsTheWorkingFiles) {
  s().BeginRecording(true, true);
  s().VideoRecordingStarted(true);
  ASSERT_TRUE(QFile::copy(messagetest::DataFile("sound.wav"), state("ovAudio.dat")));
  const session::LoadedRecording loaded = s().LoadAssembledRecording();
  EXPECT_FALSE(loaded.held);
  EXPECT_FALSE(s().HeldBytes());
  EXPECT_EQ(s().Kind(), MessageKind::Message);
  EXPECT_TRUE(QFile::exists(state("ovAudio.dat")));
  EXPECT_TRUE(players.calls.empty() || players.calls.back() != "load");
  const session::SaveResult saved = s().SaveTo(out("m.exe"));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().reason, Reason::AssemblyFailed);
  EXPECT_FALSE(QFile::exists(out("m.exe")));
}

// Each kind of file opens into the session and saves as a copy of itself.
TEST_F(MessageSessionTest, OpenEachKind) {
  Record();
  ASSERT_TRUE(s().SaveTo(out("made.exe")).ok());
  ASSERT_TRUE(paneltest::MakeAvi(out("clip.avi"), 176, 144, true));
  ASSERT_TRUE(paneltest::MakeWav(out("voice.wav"), false));

  struct Row {
    const char* name;
    const char* file;
    MessageKind kind;
  };
  const Row rows[] = {{"message", "made.exe", MessageKind::Message},
                      {"AVI", "clip.avi", MessageKind::Avi},
                      {"sound", "voice.wav", MessageKind::Sound}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = out(QString::fromLatin1(row.file));
    s().LetGo();
    s().SetOpenedFile(file);
    switch (row.kind) {
      case MessageKind::Message:
        ASSERT_EQ(s().OpenMessage(file), session::OpenFailure::None);
        EXPECT_EQ(*s().HeldBytes(), paneltest::ReadAll(file));
        EXPECT_GT(s().HeaderOffset(), 0);
        s().HoldOpenedMessage();
        break;
      case MessageKind::Avi:
        s().HoldOpenedAvi(file);
        EXPECT_EQ(s().RecordedAvi(), file);
        break;
      case MessageKind::Sound:
        ASSERT_EQ(s().OpenSound(file), session::OpenFailure::None);
        EXPECT_EQ(QFileInfo(s().SoundFile()).absolutePath() + u'/', folders.state)
            << "the sound plays from a working copy";
        EXPECT_EQ(paneltest::ReadAll(s().SoundFile()), paneltest::ReadAll(file));
        s().HoldOpenedSound();
        break;
      case MessageKind::None:
        break;
    }
    EXPECT_EQ(s().Kind(), row.kind);
    EXPECT_TRUE(s().HoldsPlayable());
    const QString copy = out(QStringLiteral("copy-") + QString::fromLatin1(row.file));
    for (const MessageSession::Source source :
         {MessageSession::Source::OpenedFile, MessageSession::Source::Held}) {
      QFile::remove(copy);
      ASSERT_TRUE(s().SaveTo(copy, source).ok());
      EXPECT_EQ(paneltest::ReadAll(copy), paneltest::ReadAll(file));
    }
    const QString workingCopy = s().SoundFile();
    s().LetGo();
    EXPECT_TRUE(QFile::exists(file)) << "letting go never removes the user's file";
    if (row.kind == MessageKind::Sound) {
      EXPECT_FALSE(QFile::exists(workingCopy));
    }
  }
}

// A file that cannot be read opens as nothing.
TEST_F(MessageSessionTest, OpeningWhatCannotBeRead) {
  EXPECT_EQ(s().OpenMessage(out("missing.exe")), session::OpenFailure::CannotRead);
  EXPECT_FALSE(s().HeldBytes());
  EXPECT_EQ(s().OpenSound(out("missing.wav")), session::OpenFailure::CannotCopy);
  EXPECT_TRUE(s().SoundFile().isEmpty());
  EXPECT_EQ(s().Kind(), MessageKind::None);
}

// A save that cannot complete leaves an existing target byte-identical and no file beside it:
// a folder that takes no new file, a disk that fills (a file-size limit), the opened file as its
// own target. Every kind, by the one route.
TEST_F(MessageSessionTest, FailedSavesLeaveTheTarget) {
  enum class Obstacle { ReadOnlyFolder, FullDisk, SameFile };
  struct Row {
    const char* name;
    MessageKind kind;
    Obstacle obstacle;
    Reason reason;
  };
  const Row rows[] = {
      {"message, read-only folder", MessageKind::Message, Obstacle::ReadOnlyFolder,
       Reason::CannotWrite},
      {"message, full disk", MessageKind::Message, Obstacle::FullDisk, Reason::CannotWrite},
      {"sound, read-only folder", MessageKind::Sound, Obstacle::ReadOnlyFolder,
       Reason::CannotWrite},
      {"sound, full disk", MessageKind::Sound, Obstacle::FullDisk, Reason::CannotWrite},
      {"AVI, read-only folder", MessageKind::Avi, Obstacle::ReadOnlyFolder, Reason::CannotWrite},
      {"AVI, full disk", MessageKind::Avi, Obstacle::FullDisk, Reason::CannotWrite},
      {"opened file onto itself", MessageKind::Avi, Obstacle::SameFile, Reason::SameFile},
  };
  const QByteArray old(1000, 'o');
  ASSERT_TRUE(paneltest::MakeAvi(root.filePath("clip.avi"), 176, 144, true));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    s().LetGo();
    QString target = out(QStringLiteral("t"));
    switch (row.kind) {
      case MessageKind::Message:
        Record();
        break;
      case MessageKind::Sound:
        s().BeginRecording(false, true);
        ASSERT_TRUE(paneltest::MakeWav(s().SoundFile(), false));
        s().SoundRecordingStarted();
        s().EndSoundRecording();
        break;
      default:
        ASSERT_TRUE(QFile::copy(root.filePath("clip.avi"), out("opened.avi")) ||
                    QFile::exists(out("opened.avi")));
        s().SetOpenedFile(out("opened.avi"));
        s().HoldOpenedAvi(out("opened.avi"));
        break;
    }
    if (row.obstacle == Obstacle::SameFile)
      target = out("opened.avi");
    else
      ASSERT_TRUE(paneltest::WriteAll(target, old));
    const QByteArray before = paneltest::ReadAll(target);
    const QStringList files = messagetest::FilesIn(out(""));
    session::SaveResult saved = QString();
    {
      std::unique_ptr<paneltest::ReadOnlyFolder> locked;
      std::unique_ptr<paneltest::FileSizeLimit> full;
      if (row.obstacle == Obstacle::ReadOnlyFolder) {
        locked = std::make_unique<paneltest::ReadOnlyFolder>(out(""));
        ASSERT_TRUE(locked->ok());
      } else if (row.obstacle == Obstacle::FullDisk) {
        full = std::make_unique<paneltest::FileSizeLimit>(2048);
        ASSERT_TRUE(full->ok());
      }
      saved =
          s().SaveTo(target, row.obstacle == Obstacle::SameFile ? MessageSession::Source::OpenedFile
                                                                : MessageSession::Source::Held);
    }
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().reason, row.reason);
    EXPECT_EQ(paneltest::ReadAll(target), before);
    EXPECT_EQ(messagetest::FilesIn(out("")), files);
    if (row.kind == MessageKind::Message) {
      EXPECT_TRUE(saved.error().assembly.showBox) << "told as a full disk is told";
    }

    // The obstacle gone, the same session saves.
    if (row.obstacle != Obstacle::SameFile) {
      ASSERT_TRUE(s().SaveTo(target).ok());
      EXPECT_NE(paneltest::ReadAll(target), old);
    }
  }
}

// A sound is saved after the media player let go of it; nothing held saves nothing.
TEST_F(MessageSessionTest, SavingASoundReleasesTheMediaPlayerFirst) {
  EXPECT_EQ(s().SaveTo(out("nothing.exe")).error().reason, Reason::NothingHeld);
  s().BeginRecording(false, true);
  ASSERT_TRUE(paneltest::MakeWav(s().SoundFile(), false));
  s().SoundRecordingStarted();
  s().EndSoundRecording();
  players.calls.clear();
  ASSERT_TRUE(s().SaveTo(out("v.wav")).ok());
  EXPECT_EQ(players.calls, (std::vector<std::string>{"release"}));
  ASSERT_TRUE(QFile::remove(s().SoundFile()));
  EXPECT_EQ(s().SaveTo(out("w.wav")).error().reason, Reason::CannotRead);
  EXPECT_FALSE(QFile::exists(out("w.wav")));
}

// The clock counts from its start, stands still while paused and goes on after.
TEST_F(MessageSessionTest, TheClockPausesAndResumes) {
  session::RecordingClock& c = s().Clock();
  c.Start();
  clock.advance(1500);
  EXPECT_EQ(c.Update(), 1500u);
  c.Pause();
  clock.advance(10000);
  EXPECT_EQ(c.ElapsedMs(), 1500u);
  c.Resume();
  clock.advance(500);
  EXPECT_EQ(c.Update(), 2000u);
}

}  // namespace
