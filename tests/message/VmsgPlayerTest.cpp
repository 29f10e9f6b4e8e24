// "vmsg frame" and "vmsg play" on a message made from the committed ffmpeg pictures: a picture
// comes out exactly as the ffmpeg command line decodes it, and bad input fails clearly.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MessageTestFiles.h"

namespace {

using namespace messagetest;

const QString kVmsg = PanelFile("vmsg");

class VmsgPlayer : public testing::Test {
 protected:
  // Each test builds a fresh message.exe in its own folder with "vmsg make" from the stub, the
  // committed frame records and the sound, at 176x144.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    message = dir.filePath("message.exe");
    const ProgramRun made = messagetest::Run(kVmsg, {"make", "--stub", PanelFile("_VExtract.exe"), "--video",
                                                     DataFile("video.dat"), "--sound", DataFile("sound.wav"),
                                                     "--size", "176x144", "-o", message});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  }

  // The pictures of the committed frame records as one H.263 stream, decoded by ffmpeg into
  // 24-bit RGB pictures of 176x144.
  QByteArray ffmpegPictures() {
    const Bytes records = ReadBytes(DataFile("video.dat"));
    QByteArray stream;
    // Each record starts with a 32-bit length that counts its 8-byte header plus its payload, and
    // the payloads are joined in order. A length under 8, or one that runs past the end, stops the
    // loop, so it cannot underflow or read out of bounds.
    for (size_t at = 0; at + 8 <= records.size();) {
      const uint32_t length = Get32(records, at);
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
    // rawvideo with rgb24 writes the pictures back to back as packed 3-byte pixels with no
    // headers.
    const ProgramRun ffmpeg = messagetest::Run(
        "ffmpeg", {"-v", "error", "-y", "-f", "h263", "-i", h263, "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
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
  // 176 * 144 * 3 = 76032 bytes per picture, so picture i starts at i * 76032.
  constexpr int kBytes = 176 * 144 * 3;
  ASSERT_EQ(expected.size() % kBytes, 0);
  // The first picture, an inner one and the last one (total size / 76032 - 1) are checked.
  for (int index : {0, 7, static_cast<int>(expected.size() / kBytes) - 1}) {
    SCOPED_TRACE(index);
    const QString bmp = dir.filePath(QStringLiteral("frame%1.bmp").arg(index));
    const ProgramRun run = messagetest::Run(kVmsg, {"frame", message, QString::number(index), "-o", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The image is converted to RGB888 so its pixel bytes match ffmpeg's rgb24. Comparing scanline
    // by scanline keeps the check free of QImage's row stride.
    const QImage picture = QImage(bmp).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), QSize(176, 144));
    for (int y = 0; y < 144; ++y) {
      ASSERT_EQ(0, std::memcmp(picture.constScanLine(y), expected.constData() + index * kBytes + y * 176 * 3, 176 * 3))
          << "row " << y;
    }
  }
}

TEST_F(VmsgPlayer, BadRequestsFailWithAReason) {
  QFile damaged(dir.filePath("damaged.exe"));
  // Cutting 5000 bytes off a copy gives a message that exists but cannot be read in full.
  ASSERT_TRUE(QFile::copy(message, damaged.fileName()));
  ASSERT_TRUE(damaged.resize(damaged.size() - 5000));
  // Exit code 2 marks bad usage and 1 a request that fails. The text only has to appear somewhere
  // in stderr.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ProgramRun run = messagetest::Run(kVmsg, c.args);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(QLatin1String(c.text))) << run.err.toStdString();
  }
  // None of the failing frame requests may leave an output picture behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
}

TEST_F(VmsgPlayer, PlayRunsTheMessageToItsEnd) {
  // Playing must run through every picture and the sound without crashing and then exit with 0.
  const ProgramRun run = messagetest::Run(kVmsg, {"play", message});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

}  // namespace
