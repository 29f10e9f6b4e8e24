// Sealing working files cut at every byte of their last record: the seal keeps every whole
// record before the cut, and the file it leaves is read whole by someone else's tools (ffprobe
// for the AVI, soxi for the sound).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "WorkfilesTestFiles.h"
#include "gsm610/Gsm610.h"
#include "gsm610/Gsm610Wav.h"
#include "platform/LittleEndian.h"
#include "support/ToolRun.h"
#include "workfiles/AviSeal.h"
#include "workfiles/RecordingMarker.h"
#include "workfiles/Seal.h"

namespace workfiles {
namespace {

using corvana::test::runTool;

// Start offsets of the frame records of a video data file.
std::vector<int64_t> RecordStarts(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  std::vector<int64_t> starts;
  for (int64_t at = 0; at + 8 <= bytes.size();) {
    starts.push_back(at);
    at += platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.constData()) + at);
  }
  return starts;
}

TEST(SealFrameRecords, KeepsEveryWholeRecordBeforeACutAnywhereInTheLast) {
  QTemporaryDir dir;
  constexpr int kPictures = 12;
  workfilestest::RecordMessage(dir.path(), kPictures);
  const QString full = QDir(dir.path()).filePath(kMessageVideoFile);
  const std::vector<int64_t> starts = RecordStarts(full);
  ASSERT_EQ(starts.size(), std::size_t{kPictures});
  const int64_t size = QFile(full).size();
  const QString cut = dir.filePath(QStringLiteral("cut.dat"));
  for (int64_t length = starts.back(); length <= size; ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(workfilestest::CopyCut(full, cut, length));
    const auto sealed = SealFrameRecords(cut);
    ASSERT_TRUE(sealed.ok()) << sealed.error().error().toStdString();
    const bool whole = length == size;
    EXPECT_EQ(sealed->records, whole ? uint32_t{kPictures} : uint32_t{kPictures - 1});
    EXPECT_EQ(sealed->bytes, whole ? size : starts.back());
    EXPECT_EQ(QFile(cut).size(), sealed->bytes);
    EXPECT_EQ(sealed->lastTimeMs, uint32_t((whole ? kPictures - 1 : kPictures - 2) * 1000 / 15));
  }
}

TEST(SealFrameRecords, ALengthThatCannotBeARecordEndsTheRecords) {
  QTemporaryDir dir;
  workfilestest::RecordMessage(dir.path(), 4);
  const QString path = QDir(dir.path()).filePath(kMessageVideoFile);
  const std::vector<int64_t> starts = RecordStarts(path);
  // A record whose length is shorter than its head (a zero, garbage) ends the file there.
  for (const uint32_t bad : {0u, 7u}) {
    SCOPED_TRACE(bad);
    const QString copy = dir.filePath(QStringLiteral("bad.dat"));
    ASSERT_TRUE(workfilestest::CopyCut(path, copy, QFile(path).size()));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    uint8_t le[4];
    platform::PutLe32(le, bad);
    file.seek(starts[2]);
    file.write(reinterpret_cast<const char*>(le), 4);
    file.close();
    const auto sealed = SealFrameRecords(copy);
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->records, 2u);
    EXPECT_EQ(QFile(copy).size(), starts[2]);
  }
}

TEST(SealGsmWav, CutsToWholeBlocksAndWritesTheLengths) {
  QTemporaryDir dir;
  const QString full = dir.filePath(QStringLiteral("full.wav"));
  std::vector<int16_t> tone(11025);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i % 50) * 400 - 10000);
  ASSERT_TRUE(gsm610::Gsm610Wav::writeFile(full, tone.data(), tone.size(), 11025));
  const int64_t size = QFile(full).size();
  const int64_t blocks = (size - 48) / 65;
  ASSERT_EQ(48 + blocks * 65, size);
  // As a running recording leaves it: the header says nothing of the data yet.
  {
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const std::vector<uint8_t> empty = gsm610::Gsm610Wav::header(11025, 0);
    file.write(reinterpret_cast<const char*>(empty.data()), qint64(empty.size()));
  }
  const QString cut = dir.filePath(QStringLiteral("cut.wav"));
  for (int64_t length = size - 65; length <= size; ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(workfilestest::CopyCut(full, cut, length));
    const auto sealed = SealGsmWav(cut);
    ASSERT_TRUE(sealed.ok()) << sealed.error().error().toStdString();
    const int64_t kept = (length == size ? blocks : blocks - 1) * 65;
    EXPECT_EQ(sealed->dataBytes, kept);
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 48 + kept);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(platform::GetLe32(b + 44), uint32_t(kept));
    EXPECT_EQ(platform::GetLe32(b + 4), uint32_t(40 + kept));
  }
  // soxi reads the sealed file's length from its header: whole blocks of 320 samples.
  ASSERT_TRUE(workfilestest::CopyCut(full, cut, size - 30));
  ASSERT_TRUE(SealGsmWav(cut).ok());
  const auto soxi = runTool({"soxi", "-s", cut.toStdString()});
  ASSERT_TRUE(soxi.ok()) << soxi.err;
  EXPECT_EQ(std::stoll(soxi.out), (blocks - 1) * 320);
}

TEST(SealGsmWav, RefusesAFileThatIsNoGsmSound) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.wav"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100, 'x'));
  file.close();
  EXPECT_FALSE(SealGsmWav(path).ok());
  EXPECT_EQ(QFile(path).size(), 100);  // left as it was
}

// Chunk starts of the picture list of an AVI with no index (the muxer's picture list).
std::vector<int64_t> ChunkStarts(const QByteArray& bytes) {
  const qsizetype movi = bytes.indexOf("movi");
  std::vector<int64_t> starts;
  for (int64_t at = movi + 4; at + 8 <= bytes.size();) {
    starts.push_back(at);
    const uint32_t length =
        platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.constData()) + at + 4);
    at += 8 + length + (length & 1);
  }
  return starts;
}

TEST(SealAvi, AKilledRecordingCutInItsLastPictureKeepsThePicturesBefore) {
  QTemporaryDir dir;
  constexpr int kPictures = 10;
  // Small pictures keep the last chunk short, so every byte of it is tried.
  workfilestest::RecordAvi(dir.path(), kPictures, QSize(48, 32));
  const QString full = QDir(dir.path()).filePath(kAviFile);
  QFile file(full);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const std::vector<int64_t> starts = ChunkStarts(bytes);
  ASSERT_EQ(starts.size(), std::size_t{kPictures});
  const QString cut = dir.filePath(QStringLiteral("cut.avi"));
  const int64_t size = bytes.size();
  std::vector<int64_t> probed = {starts.back(), starts.back() + 9, (starts.back() + size) / 2,
                                 size - 1, size};
  for (int64_t length = starts.back(); length <= size; ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(workfilestest::WriteCut(bytes, cut, length));
    const auto sealed = SealAvi(cut);
    ASSERT_TRUE(sealed.ok()) << sealed.error().error().toStdString();
    const uint32_t expected = length == size ? kPictures : kPictures - 1;
    EXPECT_EQ(sealed->pictures, expected);
    EXPECT_EQ(sealed->microsecondsPerPicture, 1000000u / 15);
    if (std::find(probed.begin(), probed.end(), length) == probed.end()) continue;
    // ffprobe decodes every picture the sealed file holds and finds its length in the header.
    const auto probe = runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                "-show_entries", "stream=nb_read_frames,nb_frames", "-of",
                                "csv=p=0", cut.toStdString()});
    ASSERT_TRUE(probe.ok()) << probe.err;
    EXPECT_EQ(QString::fromStdString(probe.out).trimmed(), QStringLiteral("%1,%1").arg(expected));
    EXPECT_TRUE(probe.err.empty()) << probe.err;
  }
}

// Past 1 GB the muxer closes the first part of the file and goes on in "AVIX" parts. The same
// layout, small: a whole first part (a sealed recording) and an open second part holding the
// same pictures again, cut at every byte of its last picture.
TEST(SealAvi, ARecordingOfSeveralPartsKeepsTheWholePartsAndCutsTheOpenOne) {
  QTemporaryDir dir;
  constexpr int kPictures = 6;
  workfilestest::RecordAvi(dir.path(), kPictures, QSize(48, 32));
  const QString path = QDir(dir.path()).filePath(kAviFile);
  QFile killed(path);
  ASSERT_TRUE(killed.open(QIODevice::ReadOnly));
  const QByteArray open = killed.readAll();
  killed.close();
  const std::vector<int64_t> starts = ChunkStarts(open);
  ASSERT_EQ(starts.size(), std::size_t{kPictures});
  const QByteArray chunks = open.mid(starts.front());
  ASSERT_TRUE(SealAvi(path).ok());
  ASSERT_TRUE(killed.open(QIODevice::ReadOnly));
  QByteArray parts = killed.readAll();
  killed.close();
  parts += QByteArray("RIFF\0\0\0\0AVIXLIST\0\0\0\0movi", 24);
  const int64_t secondChunks = parts.size();
  parts += chunks;
  const QString cut = dir.filePath(QStringLiteral("parts.avi"));
  const int64_t lastStart = secondChunks + (starts.back() - starts.front());
  for (int64_t length = lastStart; length <= parts.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(workfilestest::WriteCut(parts, cut, length));
    const auto sealed = SealAvi(cut);
    ASSERT_TRUE(sealed.ok()) << sealed.error().error().toStdString();
    const uint32_t expected = length == parts.size() ? 2 * kPictures : 2 * kPictures - 1;
    EXPECT_EQ(sealed->pictures, expected);
    EXPECT_EQ(sealed->bytes, length == parts.size() ? length : lastStart);
    if (length != lastStart + 5 && length != parts.size()) continue;
    const auto probe = runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                "-show_entries", "stream=nb_read_frames,nb_frames", "-of",
                                "csv=p=0", cut.toStdString()});
    ASSERT_TRUE(probe.ok()) << probe.err;
    EXPECT_EQ(QString::fromStdString(probe.out).trimmed(), QStringLiteral("%1,%1").arg(expected));
    EXPECT_TRUE(probe.err.empty()) << probe.err;
  }
}

}  // namespace
}  // namespace workfiles
