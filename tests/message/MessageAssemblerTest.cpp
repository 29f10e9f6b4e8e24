// The assembler on synthetic stubs and the committed ffmpeg/sox data: what it writes where,
// the messages without sound, and every way it refuses or fails.
#include "MessageTestFiles.h"

#include "message/MessageAssembler.h"
#include "message/MessageCheck.h"
#include "message/MessageFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace messagefile;
using messagetest::Bytes;
using messagetest::Get16;
using messagetest::Get32;

// Each test gets a temporary folder, a 564-byte synthetic stub written there, and the committed
// video and sound read into memory for comparison with the output.
class MessageAssembler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The stub's header area is filled with 0x11 so that the bytes the header leaves alone
    // can be seen to keep their value.
    stub_ = messagetest::SyntheticStub(300, 64, 200);
    // SyntheticStub(300, 64, 200) zeroes the 64 bytes from kH, and this overwrites exactly that
    // range.
    std::fill(stub_.begin() + kH, stub_.begin() + kH + 64, 0x11);
    stubPath_ = path("_VExtract.exe");
    ASSERT_TRUE(messagetest::WriteBytes(stubPath_, stub_));
    video_ = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
    wav_ = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
    ASSERT_FALSE(video_.empty());
    // The sound the assembler takes starts at byte 48 and its length is read at 44, so a shorter
    // WAV could not serve the layout checks below.
    ASSERT_GT(wav_.size(), 48u);
  }

  QString path(const QString& name) const { return dir_.filePath(name); }

  // An empty video falls back to the committed video.dat. The width and height are always 176 by
  // 144, and headerOffset_ receives the offset found in the stub.
  MakeResult make(const QString& sound, const QString& target, const QString& video = {}) {
    return MakeMessage(stubPath_, video.isEmpty() ? messagetest::DataFile("video.dat") : video, sound, target, 176,
                       144, headerOffset_);
  }

  // 300 filler bytes plus the 4 marker bytes put the header area at 304, the same before + 4 rule
  // the helper header states.
  static constexpr uint32_t kH = 304;
  QTemporaryDir dir_;
  Bytes stub_;
  QString stubPath_;
  Bytes video_;
  Bytes wav_;
  // It starts at 0, so a successful make visibly sets it to kH.
  int headerOffset_ = 0;
};

// The output is the stub copy with its header fields patched, then the video, then a sound bytes,
// then a 4-byte length of 20, then the 20-byte format block, so its size is s + v + a + 24.
TEST_F(MessageAssembler, WritesStubVideoSoundAndFormatBlock) {
  const QString target = path("message.exe");
  const MakeResult result = make(messagetest::DataFile("sound.wav"), target);
  ASSERT_EQ(result.result, 1) << result.text.toStdString();
  EXPECT_TRUE(result.text.isEmpty());
  EXPECT_FALSE(result.showBox);
  EXPECT_EQ(headerOffset_, static_cast<int>(kH));

  const Bytes out = messagetest::ReadBytes(target);
  const uint32_t s = static_cast<uint32_t>(stub_.size());
  const uint32_t v = static_cast<uint32_t>(video_.size());
  // a is the WAV's own length field at offset 44, not its file size.
  const uint32_t a = Get32(wav_, 44);
  ASSERT_EQ(out.size(), s + v + a + 4 + 20);

  // Header fields.
  EXPECT_EQ(Get16(out, kH + 0), 176);
  EXPECT_EQ(Get16(out, kH + 2), 144);
  // The stub size, the sound's offset (s + v), the video length and the sound length all sit at
  // fixed distances from kH.
  EXPECT_EQ(Get32(out, kH + 8), s);
  EXPECT_EQ(Get32(out, kH + 16), s + v);
  EXPECT_EQ(Get32(out, kH + 32), v);
  EXPECT_EQ(Get32(out, kH + 40), a);
  EXPECT_EQ(Get32(out, kH + 56), 0x20200u);
  // Every other byte of the stub copy is the stub's own.
  for (uint32_t i = 0; i < s; ++i) {
    // For i below kH, r wraps around, but the i >= kH test already rules those bytes out of field.
    const uint32_t r = i - kH;
    // The patched ranges are kH+0..3 (width and height), +8, +16, +32, +40 and +56, four bytes
    // each; every other header byte must still read 0x11.
    const bool field = i >= kH && (r < 4 || (r >= 8 && r < 12) || (r >= 16 && r < 20) || (r >= 32 && r < 36) ||
                                   (r >= 40 && r < 44) || (r >= 56 && r < 60));
    if (!field) {
      ASSERT_EQ(out[i], stub_[i]) << "stub byte " << i;
    }
  }
  // Appended parts.
  EXPECT_EQ(Bytes(out.begin() + s, out.begin() + s + v), video_);
  // The WAV's first 48 bytes never reach the output; only the data after them does.
  EXPECT_EQ(Bytes(out.begin() + s + v, out.begin() + s + v + a), Bytes(wav_.begin() + 48, wav_.end()));
  EXPECT_EQ(Get32(out, s + v + a), 20u);
  EXPECT_EQ(Bytes(out.begin() + s + v + a + 4, out.end()), Bytes(kGsmFormatBlock.begin(), kGsmFormatBlock.end()));

  EXPECT_EQ(result.stubSize, s);
  EXPECT_EQ(result.videoLength, v);
  EXPECT_EQ(result.audioOffset, s + v);
  EXPECT_EQ(result.audioLength, static_cast<int32_t>(a));
  // The checker must accept the output and count 15 frames in the committed video.
  const CheckOutcome check = CheckMessage(out);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.summary.frameCount, 15u);
}

// Sound inputs that give no sound data, one row each.
TEST_F(MessageAssembler, MessagesWithoutSoundData) {
  struct Row {
    const char* name;
    Bytes wav;         // written as the sound file unless `none`
    bool none;         // empty sound name
    bool formatBlock;  // the format block is appended
  };
  // An empty name gives neither sound nor format block. WAVs of 30 and 46 bytes are too short for
  // the length at 44..47 plus data from 48, and a zero length gives no data. All three still get
  // the 24-byte tail.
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
    ASSERT_EQ(result.result, 1) << result.text.toStdString();
    const Bytes out = messagetest::ReadBytes(target);
    const uint32_t s = static_cast<uint32_t>(stub_.size());
    const uint32_t v = static_cast<uint32_t>(video_.size());
    EXPECT_EQ(Get32(out, kH + 40), 0u);
    // The sound offset field holds s + v whenever a sound file was named, even with no sound
    // bytes; it is 0 only for an empty name.
    EXPECT_EQ(Get32(out, kH + 16), row.none ? 0u : s + v);
    // 24 is the 4-byte length word plus the 20-byte format block.
    EXPECT_EQ(out.size(), s + v + (row.formatBlock ? 24u : 0u));
    const CheckOutcome check = CheckMessage(out);
    EXPECT_TRUE(check.ok) << check.problem;
    EXPECT_EQ(check.summary.audioBytes, 0u);
  }
}

// The 500000-byte old file shrinks to stub plus video, so the target is truncated and not written
// over in place.
TEST_F(MessageAssembler, OverwritesAnExistingTarget) {
  const QString target = path("old.exe");
  ASSERT_TRUE(messagetest::WriteBytes(target, Bytes(500000, 0x77)));
  ASSERT_EQ(make({}, target).result, 1);
  EXPECT_EQ(messagetest::ReadBytes(target).size(), stub_.size() + video_.size());
}

// The target's permission bits follow the stub's, both for 0755 and 0644.
TEST_F(MessageAssembler, KeepsTheStubsModeSoAMessageRuns) {
  for (const mode_t mode : {mode_t(0755), mode_t(0644)}) {
    ASSERT_EQ(::chmod(QFile::encodeName(stubPath_).constData(), mode), 0);
    const QString target = path("mode.exe");
    ASSERT_EQ(make({}, target).result, 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

// Failures: what is shown, and that no half-written target stays behind.
TEST_F(MessageAssembler, FailuresReturnZeroAndLeaveNoTarget) {
  // The folder path, a slash and this name come to 259 characters, which must still be accepted;
  // tooLong comes to 260.
  const QString longName = path(QString(259 - dir_.path().size() - 1, 'n'));
  ASSERT_EQ(longName.size(), 259);
  ASSERT_TRUE(messagetest::WriteBytes(longName, video_));
  const QString tooLong = path(QString(260 - dir_.path().size() - 1, 'm'));
  ASSERT_TRUE(messagetest::WriteBytes(tooLong, video_));
  // The length field claims the whole file size, more than the bytes after offset 48, so reading
  // the sound fails with kTextReadSound.
  ASSERT_TRUE(messagetest::WriteBytes(path("lying.wav"), [&] {
    Bytes wav = wav_;
    messagetest::Put32(wav, 44, static_cast<uint32_t>(wav.size()));  // more than the file holds
    return wav;
  }()));
  ASSERT_TRUE(messagetest::WriteBytes(path("huge.wav"), [&] {
    Bytes wav = wav_;
    // An all-ones length must also fail as a read of the sound and never wrap into a small size.
    messagetest::Put32(wav, 44, 0xFFFFFFFF);
    return wav;
  }()));
  ASSERT_TRUE(messagetest::WriteBytes(path("nomarker.exe"), Bytes(5000, 0xAA)));
  // This stub is 163 bytes with kH at 104; the field at +56 needs bytes 160..163, and 163 is past
  // the end, so the header area counts as missing.
  ASSERT_TRUE(messagetest::WriteBytes(path("tight.exe"), messagetest::SyntheticStub(100, 59, 0)));
  ASSERT_TRUE(QDir().mkdir(path("adir")));

  struct Row {
    const char* name;
    QString stub, video, sound, target;
    int result;
    const char* text;
    bool box;
    // The id of the string shown in the box; the rows without a marker show a box but expect id 0.
    int boxString;
  };
  const QString wav = messagetest::DataFile("sound.wav");
  const QString video = messagetest::DataFile("video.dat");
  const QString target = path("t.exe");
  const Row rows[] = {
      {"name of 259 characters is fine", stubPath_, longName, wav, target, 1, "", false, 0},
      {"video name of 260 characters", stubPath_, tooLong, wav, target, 0, kTextNameTooLong, false, 0},
      {"sound name of 260 characters", stubPath_, video, tooLong, target, 0, kTextNameTooLong, false, 0},
      {"missing video", stubPath_, path("none.dat"), wav, target, 0, kTextCannotCombine, false, 0},
      {"missing sound", stubPath_, video, path("none.wav"), target, 0, kTextCannotCombine, false, 0},
      {"sound length past its end", stubPath_, video, path("lying.wav"), target, 0, kTextReadSound, false, 0},
      {"sound length all ones", stubPath_, video, path("huge.wav"), target, 0, kTextReadSound, false, 0},
      {"missing stub", path("none.exe"), video, wav, target, 0, kTextWriteFile, true, kStringDiskFull},
      {"target folder missing", stubPath_, video, wav, path("no/such/t.exe"), 0, kTextWriteFile, true,
       kStringDiskFull},
      {"target is a folder", stubPath_, video, wav, path("adir"), 0, kTextWriteFile, true, kStringDiskFull},
      {"target is the stub", stubPath_, video, wav, stubPath_, 0, kTextWriteFile, true, kStringDiskFull},
      {"target is the video", stubPath_, path("copy.dat"), wav, path("copy.dat"), 0, kTextCannotCombine, false, 0},
      {"stub without marker", path("nomarker.exe"), video, wav, target, 0, kTextNoHeaderArea, true, 0},
      {"header area cut short", path("tight.exe"), video, wav, target, 0, kTextNoHeaderArea, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removed each row so the 259-character row's success does not make the next row's exists
    // check fail.
    QFile::remove(target);
    // Rewritten each row because the "target is the video" row names copy.dat as both input and
    // target.
    ASSERT_TRUE(messagetest::WriteBytes(path("copy.dat"), video_));
    const Bytes stubBefore = messagetest::ReadBytes(stubPath_);
    headerOffset_ = 7;
    const MakeResult result = MakeMessage(row.stub, row.video, row.sound, row.target, 176, 144, headerOffset_);
    EXPECT_EQ(result.result, row.result);
    EXPECT_EQ(result.text, QString(row.text));
    EXPECT_EQ(result.showBox, row.box);
    EXPECT_EQ(result.boxStringId, row.boxString);
    if (row.result == 0) {
      EXPECT_EQ(QFile::exists(target), false);
    }
    // No row, not even one that names the stub, the folder or copy.dat as its target, may change
    // them.
    EXPECT_EQ(messagetest::ReadBytes(stubPath_), stubBefore);
    EXPECT_TRUE(QFileInfo(path("adir")).isDir());
    EXPECT_EQ(messagetest::ReadBytes(path("copy.dat")), video_);
  }
}

// A failed search for the marker leaves the caller's offset at 42 and writes no target.
TEST_F(MessageAssembler, StubWithoutMarkerKeepsTheHeaderOffset) {
  ASSERT_TRUE(messagetest::WriteBytes(path("plain.exe"), Bytes(1000, 0xAA)));
  headerOffset_ = 42;
  const MakeResult result =
      MakeMessage(path("plain.exe"), messagetest::DataFile("video.dat"), {}, path("t.exe"), 176, 144, headerOffset_);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(headerOffset_, 42);
  EXPECT_FALSE(QFile::exists(path("t.exe")));
}

}  // namespace
