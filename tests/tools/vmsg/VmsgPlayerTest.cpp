// "vmsg frame" and "vmsg play" on a message made from the committed ffmpeg pictures: a picture
// comes out exactly as the ffmpeg command line decodes it, and bad input fails clearly.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MessageTestFiles.h"

namespace {

using namespace messagetest;

// This path is used both for running vmsg and, in PlayWithTheWavePlayer, as the file to copy.
const QString kVmsg = PanelFile("vmsg");

class VmsgPlayer : public testing::Test {
 protected:
  // Each test gets a fresh message built by "vmsg make" from the committed video records and sound
  // in its own temporary folder; a failed build stops the test before it runs.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    message = dir.filePath("message.exe");
    const ProgramRun made = messagetest::Run(
        kVmsg, {"make", "--stub", PanelFile("_VExtract.exe"), "--video", DataFile("video.dat"),
                "--sound", DataFile("sound.wav"), "--size", "176x144", "-o", message});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  }

  // The pictures of the committed frame records as one H.263 stream, decoded by ffmpeg into
  // 24-bit RGB pictures of 176x144.
  QByteArray ffmpegPictures() {
    // Each record starts with a 32-bit length that counts the record's own 8-byte head. Only the
    // bytes after that head are appended, so a record of length 1200 adds 1192 bytes and the next
    // record starts 1200 bytes later.
    const Bytes records = ReadBytes(DataFile("video.dat"));
    QByteArray stream;
    for (size_t at = 0; at + 8 <= records.size();) {
      const uint32_t length = Get32(records, at);
      // A length below 8 would never move `at` forward and one running past the end would read
      // outside the buffer, so the walk stops at either.
      if (length < 8 || at + length > records.size()) break;
      stream.append(reinterpret_cast<const char*>(records.data() + at + 8), length - 8);
      at += length;
    }
    const QString h263 = dir.filePath("stream.h263");
    QFile file(h263);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream);
    file.close();
    const QString raw = dir.filePath("pictures.rgb");
    // ffmpeg writes every decoded picture as raw rgb24, one after another with no separators, so
    // picture n starts at n times the size of one picture.
    const ProgramRun ffmpeg =
        messagetest::Run("ffmpeg", {"-v", "error", "-y", "-f", "h263", "-i", h263, "-f", "rawvideo",
                                    "-pix_fmt", "rgb24", raw});
    EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err.toStdString();
    QFile pictures(raw);
    EXPECT_TRUE(pictures.open(QIODevice::ReadOnly));
    return pictures.readAll();
  }

  QTemporaryDir dir;
  QString message;
};

TEST_F(VmsgPlayer, FrameIsThePictureFfmpegDecodes) {
  const QByteArray expected = ffmpegPictures();
  // One 176x144 picture at 3 bytes per pixel is 76032 bytes, and the decoded output must be a
  // whole number of them.
  constexpr int kBytes = 176 * 144 * 3;
  ASSERT_EQ(expected.size() % kBytes, 0);
  // Checks the first picture, picture 7 and the last one, whose index is the picture count minus
  // one.
  for (int index : {0, 7, static_cast<int>(expected.size() / kBytes) - 1}) {
    SCOPED_TRACE(index);
    const QString bmp = dir.filePath(QStringLiteral("frame%1.bmp").arg(index));
    const ProgramRun run =
        messagetest::Run(kVmsg, {"frame", message, QString::number(index), "-o", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The BMP is converted to RGB888 so its byte order matches ffmpeg's rgb24 output.
    const QImage picture = QImage(bmp).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), QSize(176, 144));
    for (int y = 0; y < 144; ++y) {
      // Rows are compared one by one through constScanLine, so any padding at the end of a QImage
      // row is never compared. Row y of picture n starts at n*76032 + y*528 in the ffmpeg bytes.
      ASSERT_EQ(0, std::memcmp(picture.constScanLine(y),
                               expected.constData() + index * kBytes + y * 176 * 3, 176 * 3))
          << "row " << y;
    }
  }
}

TEST_F(VmsgPlayer, BadRequestsFailWithAReason) {
  QFile damaged(dir.filePath("damaged.exe"));
  ASSERT_TRUE(QFile::copy(message, damaged.fileName()));
  // Cutting the last 5000 bytes leaves a message whose contents are incomplete, for the "damaged"
  // rows below.
  ASSERT_TRUE(damaged.resize(damaged.size() - 5000));
  // Exit code 1 is expected for input that cannot be used and 2 for malformed command lines; each
  // error text only has to appear somewhere in stderr.
  const struct {
    QStringList args;
    int exitCode;
    const char* text;
  } cases[] = {
      {{"frame", message, "15", "-o", dir.filePath("x.bmp")}, 1, "there is no picture 15"},
      {{"frame", message, "two", "-o", dir.filePath("x.bmp")}, 2, "usage: vmsg frame"},
      {{"frame", dir.filePath("missing.exe"), "0", "-o", dir.filePath("x.bmp")}, 1, "cannot read"},
      {{"frame", damaged.fileName(), "0", "-o", dir.filePath("x.bmp")}, 1, "vmsg frame:"},
      {{"play", damaged.fileName()}, 1, "vmsg play:"},
      {{"play"}, 2, "usage: vmsg play"},
      {{"play", "--wave-player"}, 2, "usage: vmsg play"},
      {{"play", "--wave-player", message, message}, 2, "usage: vmsg play"},
      {{"play", "--wave-player", damaged.fileName()}, 1, "vmsg play:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ProgramRun run = messagetest::Run(kVmsg, c.args);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(QLatin1String(c.text))) << run.err.toStdString();
  }
  // No row, not even the frame requests, may leave the picture file behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
}

TEST_F(VmsgPlayer, PlayRunsTheMessageToItsEnd) {
  const ProgramRun run = messagetest::Run(kVmsg, {"play", message});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// Runs vmsg with the built-in devices and the offscreen platform; a run outlasting `limitMs` is
// killed and counted as crashed.
ProgramRun RunBounded(const QStringList& arguments, int limitMs) {
  // Runs use the built-in devices and the offscreen Qt platform, so no real sound card or display
  // is needed.
  messagetest::RunLimits limits;
  limits.timeoutMs = limitMs;
  limits.environment = {"CORVANA_DEVICES=builtin", "QT_QPA_PLATFORM=offscreen"};
  messagetest::BoundedRun run = messagetest::RunBounded(kVmsg, arguments, limits);
  // A timeout is turned into a crash with a fixed message, so callers only have to check
  // `crashed`.
  if (run.timedOut) {
    run.crashed = true;
    run.err = QStringLiteral("timed out");
  }
  return run;
}

// "play --wave-player": the older player with the wave player program beside vmsg plays the
// message to its end; a vmsg without _wp.exe beside it says so. Windows register in a folder
// of this test only, so no other wave player is found.
TEST_F(VmsgPlayer, PlayWithTheWavePlayer) {
  // The copy in "lonely" has no _wp.exe beside it, which is the failure case in the table below.
  const QString lonely = dir.filePath("lonely");
  ASSERT_TRUE(QDir().mkpath(lonely));
  ASSERT_TRUE(QFile::copy(kVmsg, lonely + "/vmsg"));
  const QString runtime = dir.filePath("runtime");
  ASSERT_TRUE(QDir().mkpath(runtime));
  const struct {
    QString program;
    int exitCode;
    const char* text;
  } cases[] = {
      {kVmsg, 0, ""},
      {lonely + "/vmsg", 1, "_wp.exe cannot be started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    messagetest::RunLimits limits;
    // Each run is given 30 seconds; playing the message to its end must finish within that.
    limits.timeoutMs = 30000;
    limits.environment = {"CORVANA_DEVICES=builtin", "QT_QPA_PLATFORM=offscreen",
                          "XDG_RUNTIME_DIR=" + runtime};
    const messagetest::BoundedRun run =
        messagetest::RunBounded(c.program, {"play", "--wave-player", message}, limits);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.text))) << run.err.toStdString();
  }
}

TEST_F(VmsgPlayer, SoundFormatNoPlayerCanPlayIsRefusedByCheckAndPlay) {
  const Bytes original = ReadBytes(message);
  const std::string marker = "VDIM";  // the stub's marker; the header follows it
  const auto found = std::search(original.begin(), original.end(), marker.begin(), marker.end());
  ASSERT_NE(found, original.end());
  // h is the offset of the header, the first byte after the "VDIM" marker.
  const size_t h = static_cast<size_t>(found - original.begin()) + marker.size();
  // Sound offset at H+16, sound length at H+40; the 20-byte format record follows its size.
  const size_t record = Get32(original, h + 16) + Get32(original, h + 40) + 4;
  // The format record must be the last 20 bytes of the file, so the edits below are known to land
  // inside it.
  ASSERT_EQ(record + 20, original.size());
  // Fields at offsets 2, 4, 8 and 12 of the record hold the channel count, sample rate, average
  // bytes per second and block align; each case sets one of them to zero.
  const struct {
    const char* name;
    size_t field;  // in the format record
    int width;     // 2 or 4 bytes
    const char* reason;
  } cases[] = {
      {"sample rate 0", 4, 4, "sample rate of 0"},
      {"no channels", 2, 2, "0 channels"},
      {"block align 0", 12, 2, "block align of 0"},
      {"no bytes per second", 8, 4, "0 average bytes per second"},
  };
  for (const auto& c : cases) {
    // Each zeroed field is tried under the file's own tag and again with the tag at offset 0 set
    // to 1, so both format paths must refuse it.
    for (bool pcm : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pcm ? ", PCM tag" : ", GSM tag"));
      Bytes bytes = original;
      if (pcm) Put16(bytes, record, 1);  // the PCM tag
      if (c.width == 2)
        Put16(bytes, record + c.field, 0);
      else
        Put32(bytes, record + c.field, 0);
      const QString hostile = dir.filePath("hostile.exe");
      ASSERT_TRUE(WriteBytes(hostile, bytes));
      for (const char* command : {"check", "play"}) {
        // The bounded run turns a hang into a crash, so "check" and "play" must both end with exit
        // code 1 and give the reason.
        const ProgramRun run = RunBounded({command, hostile}, 30000);
        EXPECT_FALSE(run.crashed) << command << ": " << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason)))
            << command << ": " << run.err.toStdString();
      }
    }
  }
}

}  // namespace
