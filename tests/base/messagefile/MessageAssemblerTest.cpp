// The assembler on synthetic stubs and the committed ffmpeg/sox data: what it writes where,
// the messages without sound, and every way it refuses or fails.
#include "MessageTestFiles.h"

#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

using namespace messagefile;
using messagetest::Bytes;
using messagetest::Get16;
using messagetest::Get32;

// Each test gets its own temporary folder holding a copy of the synthetic stub, so tests can
// change the stub's mode or write targets next to it without touching the committed data.
class MessageAssembler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The stub's header area is filled with 0x11 so that the bytes the header leaves alone
    // can be seen to keep their value.
    stub_ = messagetest::SyntheticStub(300, 64, 200);
    std::fill(stub_.begin() + kH, stub_.begin() + kH + 64, 0x11);
    stubPath_ = path("_VExtract.exe");
    ASSERT_TRUE(messagetest::WriteBytes(stubPath_, stub_));
    // The committed video and WAV are read whole once, so tests can compare the output's appended
    // parts byte for byte.
    video_ = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
    wav_ = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
    ASSERT_FALSE(video_.empty());
    // Test one reads the data length at offset 44 and the sound data from offset 48 on, so the WAV
    // must reach past 48 bytes.
    ASSERT_GT(wav_.size(), 48u);
  }

  QString path(const QString& name) const { return dir_.filePath(name); }

  // headerOffset_ is passed along with the call, so a successful assembly leaves the header area's
  // offset there; an empty video name falls back to the committed video.
  MakeResult make(const QString& sound, const QString& target, const QString& video = {}) {
    return MakeMessage(stubPath_, video.isEmpty() ? messagetest::DataFile("video.dat") : video,
                       sound, target, 176, 144, headerOffset_);
  }

  // Where the marker search is expected to place the header area in this stub; the header fields
  // the tests check all lie in the 64 bytes filled from here.
  static constexpr uint32_t kH = 304;
  QTemporaryDir dir_;
  Bytes stub_;
  QString stubPath_;
  Bytes video_;
  Bytes wav_;
  // Starts at 0, which differs from kH, so a test can see MakeMessage set it.
  int headerOffset_ = 0;
};

TEST_F(MessageAssembler, WritesStubVideoSoundAndFormatBlock) {
  const QString target = path("message.exe");
  const MakeResult result = make(messagetest::DataFile("sound.wav"), target);
  ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
  EXPECT_TRUE(result.error().text.isEmpty());
  EXPECT_FALSE(result.error().showBox);
  EXPECT_EQ(headerOffset_, static_cast<int>(kH));

  const Bytes out = messagetest::ReadBytes(target);
  // Expected layout: stub copy, video, the WAV's data bytes, a 4-byte length of 20, then the
  // 20-byte format block.
  const uint32_t s = static_cast<uint32_t>(stub_.size());
  const uint32_t v = static_cast<uint32_t>(video_.size());
  // The WAV's data length, read from offset 44.
  const uint32_t a = Get32(wav_, 44);
  ASSERT_EQ(out.size(), s + v + a + 4 + 20);

  // Header fields.
  EXPECT_EQ(Get16(out, kH + 0), 176);
  EXPECT_EQ(Get16(out, kH + 2), 144);
  EXPECT_EQ(Get32(out, kH + 8), s);
  EXPECT_EQ(Get32(out, kH + 16), s + v);
  EXPECT_EQ(Get32(out, kH + 32), v);
  EXPECT_EQ(Get32(out, kH + 40), a);
  // A fixed value the header always receives here, checked as written without reading meaning into
  // it.
  EXPECT_EQ(Get32(out, kH + 56), 0x20200u);
  // Every other byte of the stub copy is the stub's own.
  for (uint32_t i = 0; i < s; ++i) {
    // For i below kH this subtraction wraps around, but `field` is then already false through the
    // i >= kH test.
    const uint32_t r = i - kH;
    const bool field =
        i >= kH && (r < 4 || (r >= 8 && r < 12) || (r >= 16 && r < 20) || (r >= 32 && r < 36) ||
                    (r >= 40 && r < 44) || (r >= 56 && r < 60));
    if (!field) {
      ASSERT_EQ(out[i], stub_[i]) << "stub byte " << i;
    }
  }
  // Appended parts.
  EXPECT_EQ(Bytes(out.begin() + s, out.begin() + s + v), video_);
  // Only the bytes after the WAV's 48-byte header go into the message.
  EXPECT_EQ(Bytes(out.begin() + s + v, out.begin() + s + v + a),
            Bytes(wav_.begin() + 48, wav_.end()));
  // The 4-byte value 20 is the length of the format block that follows it.
  EXPECT_EQ(Get32(out, s + v + a), 20u);
  EXPECT_EQ(Bytes(out.begin() + s + v + a + 4, out.end()),
            Bytes(kGsmFormatBlock.begin(), kGsmFormatBlock.end()));

  EXPECT_EQ(result->stubSize, s);
  EXPECT_EQ(result->videoLength, v);
  EXPECT_EQ(result->audioOffset, s + v);
  EXPECT_EQ(result->audioLength, static_cast<int32_t>(a));
  const auto check = CheckMessage(out);
  ASSERT_TRUE(check.ok()) << check.error().error().toStdString();
  // 15 frames holds for the committed video only; another data file would change this number.
  EXPECT_EQ(check.value().frameCount, 15u);
}

// Sound inputs that give no sound data, one row each.
TEST_F(MessageAssembler, MessagesWithoutSoundData) {
  // Each row is one sound input that gives no sound bytes, with whether the 24 bytes of length
  // plus format block still follow the video.
  struct Row {
    const char* name;
    Bytes wav;         // written as the sound file unless `none`
    bool none;         // empty sound name
    bool formatBlock;  // the format block is appended
  };
  // Files of 30 and 46 bytes end before offset 48 where sound data would start; the 48 zero bytes
  // hold a data length of 0.
  const Row rows[] = {
      {"empty sound name", {}, true, false},
      {"WAV of 30 bytes", Bytes(30, 0x33), false, true},
      {"WAV of 46 bytes", Bytes(46, 0x33), false, true},
      {"WAV with data length 0", Bytes(48, 0), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString sound = row.none ? QString() : path("short.wav");
    if (!row.none) {
      ASSERT_TRUE(messagetest::WriteBytes(sound, row.wav));
    }
    const QString target = path("silent.exe");
    const MakeResult result = make(sound, target);
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    const Bytes out = messagetest::ReadBytes(target);
    const uint32_t s = static_cast<uint32_t>(stub_.size());
    const uint32_t v = static_cast<uint32_t>(video_.size());
    // Sound length is 0 in every row, but the sound offset is s + v whenever a sound file was
    // named, even with no data.
    EXPECT_EQ(Get32(out, kH + 40), 0u);
    EXPECT_EQ(Get32(out, kH + 16), row.none ? 0u : s + v);
    // 24 is the 4-byte length plus the 20-byte format block; an empty sound name adds neither.
    EXPECT_EQ(out.size(), s + v + (row.formatBlock ? 24u : 0u));
    const auto check = CheckMessage(out);
    ASSERT_TRUE(check.ok()) << check.error().error().toStdString();
    EXPECT_EQ(check.value().audioBytes, 0u);
  }
}

// An existing target is replaced, not appended to, and ends with the stub's mode.
TEST_F(MessageAssembler, OverwritesAnExistingTarget) {
  const QString target = path("old.exe");
  // 500000 bytes is larger than the new message, so the size check below shows the old file was
  // cut down rather than overwritten in place.
  ASSERT_TRUE(messagetest::WriteBytes(target, Bytes(500000, 0x77)));
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
  ASSERT_TRUE(make({}, target).ok());
  EXPECT_EQ(messagetest::ReadBytes(target).size(), stub_.size() + video_.size());
  // The message takes the stub's mode, not the old file's.
  struct stat st {};
  struct stat stub {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  ASSERT_EQ(::stat(QFile::encodeName(stubPath_).constData(), &stub), 0);
  // The old file had mode 0600; only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, stub.st_mode & 0777);

  // Through a symbolic link, the file it names gets the message and the link stays.
  ASSERT_TRUE(QFile::link(target, path("link.exe")));
  // The link's target is shrunk to 10 bytes first, so a size check afterwards tells whether the
  // message went through the link.
  ASSERT_TRUE(messagetest::WriteBytes(target, Bytes(10, 0x77)));
  ASSERT_TRUE(make(messagetest::DataFile("sound.wav"), path("link.exe")).ok());
  EXPECT_TRUE(QFileInfo(path("link.exe")).isSymLink());
  // This sum takes the committed WAV's data length to be its size minus the 48 header bytes.
  EXPECT_EQ(messagetest::ReadBytes(target).size(),
            stub_.size() + video_.size() + wav_.size() - 48 + 24);
}

TEST_F(MessageAssembler, KeepsTheStubsModeSoAMessageRuns) {
  // 0755 and 0644 each reach the message unchanged, whether the stub is executable or not.
  for (const mode_t mode : {mode_t(0755), mode_t(0644)}) {
    ASSERT_EQ(::chmod(QFile::encodeName(stubPath_).constData(), mode), 0);
    const QString target = path("mode.exe");
    ASSERT_TRUE(make({}, target).ok());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

// Failures: what is shown, and that no half-written target stays behind.
TEST_F(MessageAssembler, FailuresReturnZeroAndLeaveNoTarget) {
  // The folder path plus a slash plus the name makes a path of exactly 259 characters; the next
  // one makes 260.
  const QString longName = path(QString(259 - dir_.path().size() - 1, 'n'));
  ASSERT_EQ(longName.size(), 259);
  ASSERT_TRUE(messagetest::WriteBytes(longName, video_));
  const QString tooLong = path(QString(260 - dir_.path().size() - 1, 'm'));
  ASSERT_TRUE(messagetest::WriteBytes(tooLong, video_));
  ASSERT_TRUE(messagetest::WriteBytes(path("lying.wav"), [&] {
    Bytes wav = wav_;
    // The data length is set to the whole file's size, which is 48 bytes more than the file holds
    // after its header.
    messagetest::Put32(wav, 44, static_cast<uint32_t>(wav.size()));  // more than the file holds
    return wav;
  }()));
  ASSERT_TRUE(messagetest::WriteBytes(path("huge.wav"), [&] {
    Bytes wav = wav_;
    messagetest::Put32(wav, 44, 0xFFFFFFFF);
    return wav;
  }()));
  // 5000 bytes of 0xAA, so there is no marker to find.
  ASSERT_TRUE(messagetest::WriteBytes(path("nomarker.exe"), Bytes(5000, 0xAA)));
  ASSERT_TRUE(messagetest::WriteBytes(path("tight.exe"), messagetest::SyntheticStub(100, 59, 0)));
  ASSERT_TRUE(QDir().mkdir(path("adir")));
  // A FIFO would block any reader or writer that opens it without a writer or reader on the other
  // end, so rows using it also check that MakeMessage does not wait on it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);

  struct Row {
    const char* name;
    QString stub, video, sound, target;
    int result;
    const char* text;
    bool box;
    int boxString;
  };
  const QString wav = messagetest::DataFile("sound.wav");
  const QString video = messagetest::DataFile("video.dat");
  const QString target = path("t.exe");
  const Row rows[] = {
      {"name of 259 characters is fine", stubPath_, longName, wav, target, 1, "", false, 0},
      {"video name of 260 characters", stubPath_, tooLong, wav, target, 0, kTextNameTooLong, false,
       0},
      {"sound name of 260 characters", stubPath_, video, tooLong, target, 0, kTextNameTooLong,
       false, 0},
      {"missing video", stubPath_, path("none.dat"), wav, target, 0, kTextCannotCombine, false, 0},
      {"missing sound", stubPath_, video, path("none.wav"), target, 0, kTextCannotCombine, false,
       0},
      {"sound length past its end", stubPath_, video, path("lying.wav"), target, 0, kTextReadSound,
       false, 0},
      {"sound length all ones", stubPath_, video, path("huge.wav"), target, 0, kTextReadSound,
       false, 0},
      {"missing stub", path("none.exe"), video, wav, target, 0, kTextWriteFile, true,
       kStringDiskFull},
      {"target folder missing", stubPath_, video, wav, path("no/such/t.exe"), 0, kTextWriteFile,
       true, kStringDiskFull},
      {"target is a folder", stubPath_, video, wav, path("adir"), 0, kTextWriteFile, true,
       kStringDiskFull},
      {"target is the stub", stubPath_, video, wav, stubPath_, 0, kTextWriteFile, true,
       kStringDiskFull},
      {"target is the video", stubPath_, path("copy.dat"), wav, path("copy.dat"), 0,
       kTextCannotCombine, false, 0},
      {"stub without marker", path("nomarker.exe"), video, wav, target, 0, kTextNoHeaderArea, true,
       0},
      {"header area cut short", path("tight.exe"), video, wav, target, 0, kTextNoHeaderArea, true,
       0},
      {"video is a FIFO", stubPath_, path("fifo"), wav, target, 0, kTextCannotCombine, false, 0},
      {"sound is a FIFO", stubPath_, video, path("fifo"), target, 0, kTextCannotCombine, false, 0},
      {"video is a device", stubPath_, "/dev/zero", wav, target, 0, kTextCannotCombine, false, 0},
      {"stub is a FIFO", path("fifo"), video, wav, target, 0, kTextWriteFile, true,
       kStringDiskFull},
  };
  // A target present before a failing call must come out byte for byte the same.
  const Bytes oldTarget(1000, 0x5A);
  ASSERT_TRUE(messagetest::WriteBytes(path("copy.dat"), video_));
  // Taken after copy.dat exists and before any target is written, so the later comparison catches
  // any extra file a failed call leaves in the folder.
  const QString filesBefore = messagetest::FilesIn(dir_.path()).join(' ');
  for (const Row& row : rows) {
    for (const bool old : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (old ? ", over an old target" : ", no old target"));
      // Each pass starts without a target; the success row writes t.exe and the next pass clears
      // it.
      QFile::remove(target);
      if (old) {
        ASSERT_TRUE(messagetest::WriteBytes(target, oldTarget));
      }
      // copy.dat is rewritten each pass because one row names it as both video and target.
      ASSERT_TRUE(messagetest::WriteBytes(path("copy.dat"), video_));
      const Bytes stubBefore = messagetest::ReadBytes(stubPath_);
      // 7 is not kH, so a value left unchanged by the call can be told apart from one MakeMessage
      // wrote.
      headerOffset_ = 7;
      const MakeResult result =
          MakeMessage(row.stub, row.video, row.sound, row.target, 176, 144, headerOffset_);
      EXPECT_EQ(result.ok() ? 1 : 0, row.result);
      EXPECT_EQ(result.error().text, QString(row.text));
      EXPECT_EQ(result.error().showBox, row.box);
      EXPECT_EQ(result.error().boxStringId, row.boxString);
      // The panel's header offset changes only with a message written.
      EXPECT_EQ(headerOffset_, row.result == 1 ? static_cast<int>(kH) : 7);
      // Only after a failure must the target's presence and contents match what was there before
      // the call.
      if (row.result == 0) {
        EXPECT_EQ(QFile::exists(target), old);
        if (old) {
          EXPECT_EQ(messagetest::ReadBytes(target), oldTarget);
        }
      }
      // The stub, the folder and the copied video must survive rows that aim the target at them.
      EXPECT_EQ(messagetest::ReadBytes(stubPath_), stubBefore);
      EXPECT_TRUE(QFileInfo(path("adir")).isDir());
      EXPECT_EQ(messagetest::ReadBytes(path("copy.dat")), video_);
      // t.exe is dropped because it may legitimately exist, either from the old-target pass or
      // from the success row.
      QStringList files = messagetest::FilesIn(dir_.path());
      files.removeOne("t.exe");
      EXPECT_EQ(files.join(' ').toStdString(), filesBefore.toStdString()) << "left behind";
    }
  }
}

// What one assembly reported, passed back from the child process that ran it.
struct ChildReport {
  // -1 is never sent by the child, so a default-built report means no report arrived.
  int result = -1;
  int showBox = 0;
  int boxStringId = 0;
  int headerOffset = 0;
  // Fixed-size and zero-filled, so the whole struct can go through the pipe as raw bytes and the
  // text stays zero-terminated.
  char text[200] = {};
};

// Runs MakeMessage in a child process whose files cannot grow past `fileSizeLimit` bytes, the
// way a full disk stops writes: the limit's signal is ignored, so the write fails instead.
ChildReport MakeWithFileSizeLimit(const QString& stub, const QString& video, const QString& sound,
                                  const QString& target, int headerOffset, rlim_t fileSizeLimit) {
  int fds[2];
  // A report with result -1 is returned when the pipe cannot be made.
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard limit read by getrlimit is kept, so setrlimit is
    // allowed.
    limit.rlim_cur = fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ChildReport report;
    const MakeResult result = MakeMessage(stub, video, sound, target, 176, 144, headerOffset);
    report.result = result.ok() ? 1 : 0;
    report.showBox = result.error().showBox ? 1 : 0;
    report.boxStringId = result.error().boxStringId;
    report.headerOffset = headerOffset;
    // At most 199 bytes are copied, so the last byte of the zero-filled array keeps the string
    // terminated.
    const QByteArray text = result.error().text.toUtf8().left(sizeof(report.text) - 1);
    std::copy(text.begin(), text.end(), report.text);
    // _exit leaves without running atexit handlers or static destructors inherited from the
    // parent, and the exit code tells the parent whether the whole report was written.
    const bool sent =
        ::write(fds[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent closes its write end first, so read sees end of file if the child exits without
  // writing instead of blocking forever.
  ChildReport report;
  const bool received =
      pid > 0 && ::read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  // A short read, a child killed by a signal or a nonzero exit all give the default report with
  // result -1.
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return report;
}

// Writes that fail part way (a full disk): in the stub copy, in its header area, in the video
// data, the sound data and the format block. The result is 0 with the step's text and box, and
// the target is what it was before: absent, or the old file untouched.
TEST_F(MessageAssembler, WriteFailuresLeaveTheOldTargetOrNone) {
  const QString wav = messagetest::DataFile("sound.wav");
  const QString video = messagetest::DataFile("video.dat");
  const QString target = path("full.exe");
  // The limits below are byte counts in the output file, built from these sizes.
  const rlim_t s = stub_.size();
  const rlim_t v = video_.size();
  const rlim_t a = Get32(wav_, 44);
  struct Row {
    const char* name;
    rlim_t limit;
    int result;
    const char* text;
    bool box;
    int boxString;
  };
  // kH / 2 stops inside the stub before the header area, kH + 20 inside its 64 bytes, and kH + 64
  // + 50 after it; the last row allows exactly the full message size.
  const Row rows[] = {
      {"stub before the header area", kH / 2, 0, kTextWriteFile, true, kStringDiskFull},
      {"header area", kH + 20, 0, kTextWriteFile, true, kStringDiskFull},
      {"stub after the header area", kH + 64 + 50, 0, kTextWriteFile, true, kStringDiskFull},
      {"video data", s + v / 2, 0, kTextWriteFile, false, 0},
      {"sound data", s + v + a / 2, 0, kTextWriteSound, false, 0},
      {"format block", s + v + a + 10, 0, kTextWriteFile, false, 0},
      {"room for the whole message", s + v + a + 24, 1, "", false, 0},
  };
  const Bytes oldTarget(200000, 0x5A);  // larger than every limit: only a rewrite would fail
  const QString filesBefore = messagetest::FilesIn(dir_.path()).join(' ');
  for (const Row& row : rows) {
    for (const bool old : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (old ? ", over an old target" : ", no old target"));
      QFile::remove(target);
      if (old) {
        ASSERT_TRUE(messagetest::WriteBytes(target, oldTarget));
      }
      // 7 is passed as the starting header offset, so the report shows whether MakeMessage changed
      // it.
      const ChildReport report = MakeWithFileSizeLimit(stubPath_, video, wav, target, 7, row.limit);
      ASSERT_NE(report.result, -1) << "the child did not report";
      EXPECT_EQ(report.result, row.result);
      EXPECT_STREQ(report.text, row.text);
      EXPECT_EQ(report.showBox != 0, row.box);
      EXPECT_EQ(report.boxStringId, row.boxString);
      // The child's value is reported because the parent's variable cannot see a change made in
      // another process.
      EXPECT_EQ(report.headerOffset, row.result == 1 ? static_cast<int>(kH) : 7);
      // A limit equal to the full size is enough, so success means every write stayed within it.
      if (row.result == 1) {
        EXPECT_EQ(messagetest::ReadBytes(target).size(), s + v + a + 24);
      } else if (old) {
        EXPECT_EQ(messagetest::ReadBytes(target), oldTarget);
      } else {
        EXPECT_FALSE(QFile::exists(target));
      }
      QStringList files = messagetest::FilesIn(dir_.path());
      files.removeOne("full.exe");
      EXPECT_EQ(files.join(' ').toStdString(), filesBefore.toStdString()) << "left behind";
    }
  }
}

TEST_F(MessageAssembler, StubWithoutMarkerKeepsTheHeaderOffset) {
  // 1000 bytes of 0xAA contain no marker, so assembly stops before writing a target.
  ASSERT_TRUE(messagetest::WriteBytes(path("plain.exe"), Bytes(1000, 0xAA)));
  headerOffset_ = 42;
  const MakeResult result = MakeMessage(path("plain.exe"), messagetest::DataFile("video.dat"), {},
                                        path("t.exe"), 176, 144, headerOffset_);
  EXPECT_FALSE(result.ok());
  // With no header area found, the offset passed in keeps its value of 42.
  EXPECT_EQ(headerOffset_, 42);
  EXPECT_FALSE(QFile::exists(path("t.exe")));
}

}  // namespace
