// The wave-format record reader against files made by ffmpeg and the fields ffprobe reports for
// them, and against records cut short at each optional field.
#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/WaveFormatRecord.h"
#include "support/ToolRun.h"

namespace {

using corvana::test::runTool;

// The body of the "fmt " chunk of a RIFF/WAVE file.
QByteArray FormatChunk(const QByteArray& wav) {
  // Offset 12 skips the RIFF header ("RIFF", the size, "WAVE"); chunks follow from there.
  qsizetype at = 12;
  // Each chunk starts with an 8-byte head: a 4-byte id and a little-endian 32-bit length.
  while (at + 8 <= wav.size()) {
    const auto* head = reinterpret_cast<const uint8_t*>(wav.constData() + at);
    const uint32_t length = platform::GetLe32(head + 4);
    // mid clips the body at the end of the data if the length claims more than is there.
    if (std::memcmp(head, "fmt ", 4) == 0) return wav.mid(at + 8, length);
    // Chunk bodies are padded to an even length, so a length of 19 moves on by 8 + 19 + 1 = 28.
    at += 8 + length + (length & 1);
  }
  // No "fmt " chunk gives an empty body.
  return {};
}

// ffprobe's key=value lines of the first stream.
std::map<std::string, std::string> Probe(const QString& file) {
  std::map<std::string, std::string> fields;
  const corvana::test::ToolRun probe =
      runTool(QStringLiteral("ffprobe"),
              QStringList{"-v", "error", "-show_entries",
                          "stream=codec_tag,sample_rate,channels,bits_per_sample,bit_rate", "-of",
                          "default=nw=1", file});
  // If ffprobe fails the map stays empty, which the test then treats as a failure.
  if (!probe.ok()) return fields;
  for (const QByteArray& line : QByteArray::fromStdString(probe.out).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // Lines without '=' or starting with it are skipped; splitting at the first '=' keeps any
    // later '=' in the value.
    if (eq > 0) fields[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
  }
  return fields;
}

TEST(WaveFormatRecord, ReadsWhatFfprobeReportsForFfmpegFiles) {
  // Both tools are needed, one to make the files and one to report their fields, otherwise the
  // test is skipped.
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffmpeg or ffprobe missing";
  // Record lengths: 16 for plain PCM, 20 when a size field and samplesPerBlock follow, and 40 for
  // the extensible form.
  struct Case {
    const char* codec;
    int rate;
    int channels;
    std::size_t length;        // of the record ffmpeg writes
    uint16_t samplesPerBlock;  // the first extra field, when there is one
  } cases[] = {
      {"pcm_s16le", 22050, 1, 16, 0},  {"pcm_u8", 8000, 2, 16, 0},
      {"gsm_ms", 8000, 1, 20, 320},    {"adpcm_ima_wav", 11025, 1, 20, 2041},
      {"pcm_s24le", 44100, 2, 40, 24},  // the extensible form: its first extra field is the valid
                                        // bits
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const QString file = dir.filePath(QString::fromLatin1(c.codec) + QStringLiteral(".wav"));
    // Makes a 0.2 s, 440 Hz sine at the case's rate and channel count, encoded with the case's
    // codec.
    ASSERT_TRUE(
        runTool(QStringLiteral("ffmpeg"),
                QStringList{
                    "-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:sample_rate=%1:duration=0.2").arg(c.rate),
                    "-ac", QString::number(c.channels), "-c:a", c.codec, file})
            .ok());
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray chunk = FormatChunk(in.readAll());
    auto probe = Probe(file);
    ASSERT_FALSE(probe.empty());

    const auto r =
        platform::ReadWaveFormatRecord(reinterpret_cast<const uint8_t*>(chunk.constData()),
                                       static_cast<std::size_t>(chunk.size()));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->length, c.length);
    EXPECT_EQ(std::to_string(r->samplesPerSec), probe["sample_rate"]);
    EXPECT_EQ(std::to_string(r->channels), probe["channels"]);
    EXPECT_EQ(std::to_string(r->bitsPerSample), probe["bits_per_sample"]);
    // ffprobe reports bit_rate in bits per second, so the bytes per second are widened to 64 bits
    // before being multiplied by 8.
    EXPECT_EQ(std::to_string(uint64_t{r->avgBytesPerSec} * 8), probe["bit_rate"]);
    if (r->formatTag == 0xFFFE) {
      EXPECT_EQ(r->extraSize, 22);  // the real tag lies in the extra bytes
    } else {
      // The tag becomes four zero-padded hex digits and is compared with ffprobe's codec_tag minus
      // its "0x"; tag 0x31 gives "0031".
      EXPECT_EQ(QString::number(r->formatTag, 16).rightJustified(4, u'0'),
                QString::fromStdString(probe["codec_tag"]).mid(2));
      // Non-extensible records: the 20-byte ones carry extraSize 2 and the 16-byte ones carry
      // none.
      EXPECT_EQ(r->extraSize, c.length > 18 ? 2 : 0);
    }
    EXPECT_EQ(r->samplesPerBlock, c.samplesPerBlock);
    // samplesPerBlock counts as present only when the record reaches 20 bytes.
    EXPECT_EQ(r->hasSamplesPerBlock(), c.length >= 20);
  }
}

TEST(WaveFormatRecord, ACutRecordHoldsOnlyItsFields) {
  platform::WaveFormatRecord full;
  full.formatTag = 0x31;
  full.channels = 1;
  full.samplesPerSec = 8000;
  full.avgBytesPerSec = 1625;
  full.blockAlign = 65;
  full.bitsPerSample = 7;  // made up: each field its own value
  full.extraSize = 2;
  full.samplesPerBlock = 320;
  // Twenty bytes hold the record up to and including samplesPerBlock.
  uint8_t bytes[20];
  platform::WriteWaveFormatRecord(full, bytes);
  struct Case {
    std::size_t size;
    bool read;
    uint16_t bits, extra, perBlock;
  } cases[] = {
      {13, false, 0, 0, 0}, {14, true, 0, 0, 0}, {15, true, 0, 0, 0},   {16, true, 7, 0, 0},
      {18, true, 7, 2, 0},  {19, true, 7, 2, 0}, {20, true, 7, 2, 320},
  };
  // Cut sizes: below 14 nothing is read; 14 and 15 give the first five fields with bitsPerSample
  // 0; 16 adds bitsPerSample, 18 adds extraSize and 20 adds samplesPerBlock. Odd sizes never yield
  // half a field, and length is the size given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto r = platform::ReadWaveFormatRecord(bytes, c.size);
    ASSERT_EQ(r.has_value(), c.read);
    if (!r) continue;
    EXPECT_EQ(r->formatTag, 0x31);
    EXPECT_EQ(r->channels, 1);
    EXPECT_EQ(r->samplesPerSec, 8000u);
    EXPECT_EQ(r->avgBytesPerSec, 1625u);
    EXPECT_EQ(r->blockAlign, 65);
    EXPECT_EQ(r->bitsPerSample, c.bits);
    EXPECT_EQ(r->extraSize, c.extra);
    EXPECT_EQ(r->samplesPerBlock, c.perBlock);
    EXPECT_EQ(r->length, c.size);
  }
  // A null buffer is refused even when a full size is claimed.
  EXPECT_FALSE(platform::ReadWaveFormatRecord(nullptr, 20).has_value());
}

}  // namespace
