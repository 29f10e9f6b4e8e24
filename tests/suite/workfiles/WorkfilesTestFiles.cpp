/*
 * Produces working files for the seal and recovery tests by driving the capture library's own
 * recorders with synthetic pictures and no sound. Picture draws three bytes per pixel into rows
 * padded to the width DibRowBytes gives. Feed hands those pictures one after another to any
 * recorder that has addPicture, timed at 15 per second. RecordMessage and RecordAvi each start a
 * recorder, feed it and finish it. RecordAvi then puts a copy taken before finish in place of the
 * finished file. WriteCut and CopyCut make truncated files.
 */
#include "WorkfilesTestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

#include "ovvideo/AviRecorder.h"
#include "ovvideo/BitmapInfo.h"
#include "ovvideo/CompressedRecorder.h"

namespace workfilestest {

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;

// A bar that moves with k, so every picture codes to something of its own.
std::vector<uint8_t> Picture(int k, QSize size) {
  const std::size_t row = ovvideo::DibRowBytes(size.width());
  std::vector<uint8_t> bits(row * static_cast<std::size_t>(size.height()));
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      uint8_t* p =
          bits.data() + row * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x);
      // Bars are 12 pixels wide with 24 pixels between them, and each picture shifts them 7 pixels
      // left: at k = 0 the first bar covers x 0..11, and at k = 1 it covers x 0..4 and the next
      // covers x 29..40.
      const bool bar = ((x + 7 * k) / 12) % 3 == 0;
      p[0] = bar ? 240 : static_cast<uint8_t>(x + y);
      p[1] = static_cast<uint8_t>(y * 2 + k);
      p[2] = bar ? 30 : 200;
    }
  return bits;
}

template <typename R>
void Feed(R& recorder, int pictures, QSize size) {
  for (int k = 0; k < pictures; ++k) {
    const std::vector<uint8_t> bits = Picture(k, size);
    uint32_t bytes = 0;
    // Times are whole milliseconds from integer division: picture 1 is at 66 and picture 2 at 133.
    // An ASSERT failure here returns from Feed only, and the caller goes on.
    ASSERT_TRUE(
        recorder.addPicture(bits.data(), bits.size(), static_cast<uint32_t>(k * 1000 / 15), bytes)
            .ok());
  }
}

}  // namespace

void RecordMessage(const QString& folder, int pictures) {
  ovvideo::CompressedRecorder recorder;
  ovvideo::CompressedRecorder::Settings settings;
  settings.folder = folder;
  settings.size = QSize(kWidth, kHeight);
  settings.audio = false;
  ASSERT_TRUE(recorder.start(settings).ok());
  Feed(recorder, pictures, settings.size);
  // The video file holds whole records only: it is the same whether it stops or is killed here.
  ASSERT_TRUE(recorder.finish().ok());
}

void RecordAvi(const QString& folder, int pictures, QSize size) {
  const QString killed = QDir(folder).filePath(QStringLiteral("killed.avi"));
  {
    ovvideo::AviRecorder recorder;
    ovvideo::AviRecorder::Settings settings;
    settings.folder = folder;
    settings.size = size;
    settings.audio = false;
    ASSERT_TRUE(recorder.start(settings).ok());
    Feed(recorder, pictures, size);
    // What a kill leaves: every chunk written so far, no trailer, no index.
    QFile::remove(killed);
    // QFile::copy refuses an existing target, hence the removal just before. The copy is taken
    // while the recorder is still open, before finish writes anything more.
    ASSERT_TRUE(QFile::copy(recorder.path(), killed));
    ASSERT_TRUE(recorder.finish().ok());
  }
  const QString avi = QDir(folder).filePath(QLatin1String(ovvideo::AviRecorder::kFile));
  // QFile::rename also refuses an existing target, so the finished file is removed first and the
  // copy takes its name.
  QFile::remove(avi);
  ASSERT_TRUE(QFile::rename(killed, avi));
}

bool WriteCut(const QByteArray& bytes, const QString& to, int64_t length) {
  QFile file(to);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.constData(), length) == length;
}

bool CopyCut(const QString& from, const QString& to, int64_t length) {
  QFile::remove(to);
  if (!QFile::copy(from, to)) return false;
  QFile file(to);
  // The copy may carry over a read-only source's permissions, so owner write is added before
  // resize can cut it.
  return file.setPermissions(file.permissions() | QFileDevice::WriteOwner) && file.resize(length);
}

}  // namespace workfilestest
