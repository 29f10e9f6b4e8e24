// The WAV reader behind the virtual input: files written by sox (GSM with a fact chunk, 8-bit,
// 16-bit stereo) read as sox reads them; malformed images are refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "SoundTestSupport.h"
#include "support/ToolRun.h"
#include "support/TestName.h"
#include "waveio/WavFile.h"

namespace {

using soundtest::dataPath;
using waveio::WavFile;

struct SoxCase {
  const char* file;
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  // The code appends these to the sox command after the raw output path, which is where sox reads
  // effects such as remix.
  std::vector<std::string> soxOptions;  // after the input file, before the output
};

void PrintTo(const SoxCase& c, std::ostream* os) { *os << c.file; }

class WavFileReads : public ::testing::TestWithParam<SoxCase> {};

TEST_P(WavFileReads, AsSoxReadsIt) {
  const SoxCase& c = GetParam();
  const std::vector<uint8_t> bytes = soundtest::readBytes(dataPath(c.file));
  WavFile::Layout layout;
  // The header must parse and its data must lie inside the file before any samples are compared.
  ASSERT_TRUE(WavFile::parse(bytes.data(), bytes.size(), layout));
  EXPECT_EQ(layout.format.wFormatTag, c.tag);
  EXPECT_EQ(layout.format.nChannels, c.channels);
  EXPECT_EQ(layout.format.nSamplesPerSec, c.rate);
  EXPECT_LE(layout.dataOffset + layout.dataBytes, bytes.size());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string raw = dir.filePath("sox.raw").toStdString();
  std::vector<std::string> args = {
      "sox", dataPath(c.file), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw};
  args.insert(args.end(), c.soxOptions.begin(), c.soxOptions.end());
  const corvana::test::ToolRun sox = corvana::test::runTool(args);
  ASSERT_TRUE(sox.ok()) << sox.err;

  std::vector<int16_t> samples;
  uint32_t rate = 0;
  // readMono starts again from the path, apart from the parse above, and must match sox sample for
  // sample.
  ASSERT_TRUE(WavFile::readMono(QString::fromStdString(dataPath(c.file)), samples, rate));
  EXPECT_EQ(rate, c.rate);
  EXPECT_EQ(samples, soundtest::readRaw16(raw));
}

// The stereo file holds the same tone in both channels, so the mono mix equals sox's channel 1.
INSTANTIATE_TEST_SUITE_P(
    Files, WavFileReads,
    ::testing::Values(SoxCase{"sweep11025_gsm.wav", 0x31, 1, 11025, {}},
                      SoxCase{"tone8000_pcm8.wav", 1, 1, 8000, {}},
                      SoxCase{"tone22050_stereo16.wav", 1, 2, 22050, {"remix", "1"}}),
    [](const auto& info) { return corvana::test::testName(info.param.file); });

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class WavFileRefuses : public ::testing::TestWithParam<Damage> {};

TEST_P(WavFileRefuses, Malformed) {
  std::vector<uint8_t> bytes = soundtest::readBytes(dataPath("tone8000_pcm8.wav"));
  // Ensures every byte offset the damage cases touch lies inside the file.
  ASSERT_GT(bytes.size(), 44u);
  GetParam().apply(bytes);
  WavFile::Layout layout;
  std::vector<int16_t> samples;
  uint32_t rate = 0;
  // Either stage may refuse; the case passes unless the parse and the decode both succeed.
  EXPECT_FALSE(WavFile::parse(bytes.data(), bytes.size(), layout) &&
               WavFile::decodeMono(bytes.data(), bytes.size(), samples, rate));
}

// The offsets follow the canonical WAV header: RIFF id at 0, format chunk id at 12, its length at
// 16 and its tag at 20. A size of 36 ends the file before the data chunk, and 11 bytes are fewer
// than the 12-byte RIFF header.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavFileRefuses,
    ::testing::Values(Damage{"NotRiff", [](std::vector<uint8_t>& b) { b[0] = 'R' + 1; }},
                      Damage{"FormatLengthPastEnd",
                             [](std::vector<uint8_t>& b) { b[16] = b[17] = b[18] = 0xFF; }},
                      Damage{"NoFormat", [](std::vector<uint8_t>& b) { b[12] = 'x'; }},
                      Damage{"UnsupportedTag", [](std::vector<uint8_t>& b) { b[20] = 2; }},
                      Damage{"CutBeforeData", [](std::vector<uint8_t>& b) { b.resize(36); }},
                      Damage{"Tiny", [](std::vector<uint8_t>& b) { b.resize(11); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(WavFile, DataLengthIsClippedToTheFile) {
  std::vector<uint8_t> bytes = soundtest::readBytes(dataPath("tone8000_pcm8.wav"));
  WavFile::Layout layout;
  ASSERT_TRUE(WavFile::parse(bytes.data(), bytes.size(), layout));
  const size_t full = layout.dataBytes;
  // Halves the data while the header still announces the full length; the parse must report only
  // what is present.
  bytes.resize(layout.dataOffset + full / 2);
  ASSERT_TRUE(WavFile::parse(bytes.data(), bytes.size(), layout));
  EXPECT_EQ(layout.dataBytes, full / 2);
}

TEST(WavFile, MissingFileFails) {
  std::vector<int16_t> samples;
  uint32_t rate = 0;
  // A missing file yields false, not an empty success.
  EXPECT_FALSE(WavFile::readMono(QString::fromStdString(dataPath("missing.wav")), samples, rate));
}

}  // namespace
