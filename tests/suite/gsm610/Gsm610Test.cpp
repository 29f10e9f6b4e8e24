// GSM 6.10 (WAV variant): files written by sox decode to the samples sox decodes, our blocks
// decode back close to the input, sox decodes our files as we do, and the WAV layout reader
// refuses malformed input.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <numbers>

#include "gsm610/Gsm610.h"
#include "platform/LittleEndian.h"
#include "support/SignalMeasures.h"
#include "support/TestName.h"
#include "support/ToolRun.h"

namespace {

// CORVANA_TEST_DATA comes from the build. All sample files are read from its sound folder.
const std::string kData = std::string(CORVANA_TEST_DATA) + "/sound/";

// A file that cannot be opened yields an empty vector, so callers check for emptiness.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Samples are little-endian, two bytes each; an odd last byte is dropped by the division.
std::vector<int16_t> readRaw16(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(platform::GetLe16(&bytes[2 * i]));
  return samples;
}

// Sample n is round(amplitude · sin(2π · hz · n / rate)), so amplitude must stay within the
// int16_t range. For example, 440 Hz at 8000 Hz gives about 18.2 samples per cycle.
std::vector<int16_t> tone(double hz, double amplitude, uint32_t rate, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t n = 0; n < count; ++n) {
    samples[n] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * n / rate)));
  }
  return samples;
}

struct SoxFile {
  const char* wav;
  const char* raw;
  uint32_t rate;
};

// Lets gtest name the file in parameter listings and failure messages.
void PrintTo(const SoxFile& f, std::ostream* os) { *os << f.wav; }

class SoxGsmFiles : public ::testing::TestWithParam<SoxFile> {};

TEST_P(SoxGsmFiles, DecodeToTheSamplesSoxDecodes) {
  const SoxFile& file = GetParam();
  const std::vector<uint8_t> wav = readBytes(kData + file.wav);
  ASSERT_FALSE(wav.empty());
  gsm610::Gsm610Wav::Info info;
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(wav.data(), wav.size(), info));
  EXPECT_EQ(info.samplesPerSec, file.rate);
  EXPECT_EQ(info.avgBytesPerSec, gsm610::avgBytesPerSec(file.rate));
  // The data length must be a whole number of blocks.
  EXPECT_EQ(info.dataBytes % gsm610::kBlockBytes, 0u);

  gsm610::Gsm610Decoder decoder;
  std::vector<int16_t> ours;
  ASSERT_TRUE(decoder.decode(wav.data() + info.dataOffset, info.dataBytes, ours));
  const std::vector<int16_t> sox = readRaw16(kData + file.raw);
  ASSERT_EQ(ours.size(), sox.size());
  // Decoding must match sox's raw output sample for sample. Right below, readFile, which parses
  // and decodes in one call, must match as well.
  EXPECT_EQ(ours, sox);

  std::vector<int16_t> fromFile;
  uint32_t rate = 0;
  ASSERT_TRUE(
      gsm610::Gsm610Wav::readFile(QString::fromStdString(kData + file.wav), fromFile, rate));
  EXPECT_EQ(rate, file.rate);
  EXPECT_EQ(fromFile, sox);
}

// Test names are derived from the WAV file name through testName.
INSTANTIATE_TEST_SUITE_P(Files, SoxGsmFiles,
                         ::testing::Values(SoxFile{"sweep11025_gsm.wav", "sweep11025_gsm.raw",
                                                   11025},
                                           SoxFile{"tone8000_gsm.wav", "tone8000_gsm.raw", 8000}),
                         [](const auto& info) { return corvana::test::testName(info.param.wav); });

// With integer division, 11025·65/320 = 2239 bytes per second and 8000·65/320 = 1625.
TEST(Gsm610Codec, AverageBytesPerSecondOfTheTwoRates) {
  // 65 bytes per 320 samples.
  EXPECT_EQ(gsm610::avgBytesPerSec(11025), 11025u * 65 / 320);
  EXPECT_EQ(gsm610::avgBytesPerSec(8000), 8000u * 65 / 320);
}

struct ToneCase {
  double hz;
  double amplitude;
  uint32_t rate;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.hz << " Hz at " << c.rate; }

class GsmRoundTrip : public ::testing::TestWithParam<ToneCase> {};

TEST_P(GsmRoundTrip, DecodesBackWithinTheCodecsError) {
  const ToneCase& c = GetParam();
  // 320·40 = 12800 samples is exactly 40 blocks, so no samples may be left pending.
  const std::vector<int16_t> input = tone(c.hz, c.amplitude, c.rate, 320 * 40);
  gsm610::Gsm610Encoder encoder;
  ASSERT_TRUE(encoder.valid());
  std::vector<uint8_t> blocks;
  ASSERT_TRUE(encoder.encode(input.data(), input.size(), blocks));
  ASSERT_EQ(blocks.size(), 40 * gsm610::kBlockBytes);
  EXPECT_EQ(encoder.pending(), 0u);

  gsm610::Gsm610Decoder decoder;
  std::vector<int16_t> output;
  ASSERT_TRUE(decoder.decode(blocks.data(), blocks.size(), output));
  ASSERT_EQ(output.size(), input.size());
  // GSM 6.10 keeps a steady voice-band tone to about 27-36 dB SNR once it has settled
  // (the first frames build up the predictor state).
  EXPECT_GT(corvana::test::snrDb(input, output, 640), 20.0) << c.hz << " Hz at " << c.rate;
  // The level survives: RMS within 3 dB.
  double inEnergy = 0, outEnergy = 0;
  // Energy is summed from sample 640 on, skipping the first two blocks of 320. This is the same
  // start given to snrDb above.
  for (size_t n = 640; n < input.size(); ++n) {
    inEnergy += static_cast<double>(input[n]) * input[n];
    outEnergy += static_cast<double>(output[n]) * output[n];
  }
  // ±3 dB means the output energy lies between about half and twice the input energy.
  EXPECT_NEAR(10 * std::log10(outEnergy / inEnergy), 0.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Tones, GsmRoundTrip,
                         ::testing::Values(ToneCase{440, 8000, 8000}, ToneCase{1000, 12000, 8000},
                                           ToneCase{440, 8000, 11025}, ToneCase{700, 4000, 11025}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.hz)) + "Hz_at_" +
                                  std::to_string(info.param.rate);
                         });

TEST(Gsm610Codec, SilenceStaysNearSilence) {
  // Ten blocks of zeros.
  const std::vector<int16_t> input(320 * 10, 0);
  gsm610::Gsm610Encoder encoder;
  std::vector<uint8_t> blocks;
  ASSERT_TRUE(encoder.encode(input.data(), input.size(), blocks));
  gsm610::Gsm610Decoder decoder;
  std::vector<int16_t> output;
  ASSERT_TRUE(decoder.decode(blocks.data(), blocks.size(), output));
  // Every decoded sample must lie within ±16.
  for (int16_t s : output) EXPECT_LE(std::abs(int{s}), 16);
}

TEST(Gsm610Codec, PiecewiseEncodingEqualsWholeEncodingAndFlushPads) {
  // The input is 7 whole blocks plus 100 samples, so the last block is incomplete.
  const std::vector<int16_t> input = tone(523, 9000, 11025, 320 * 7 + 100);
  gsm610::Gsm610Encoder whole;
  std::vector<uint8_t> expected;
  ASSERT_TRUE(whole.encode(input.data(), input.size(), expected));
  EXPECT_EQ(expected.size(), 7 * gsm610::kBlockBytes);
  // The 100 samples stay pending after encode. Only flush emits them, as an eighth block.
  EXPECT_EQ(whole.pending(), 100u);
  ASSERT_TRUE(whole.flush(expected));
  EXPECT_EQ(expected.size(), 8 * gsm610::kBlockBytes);
  EXPECT_EQ(whole.pending(), 0u);

  gsm610::Gsm610Encoder pieces;
  std::vector<uint8_t> actual;
  // The piece sizes cycle, so pieces fall below, across and beyond block edges. For example, 1 +
  // 319 fills the first block exactly, and 333 then straddles the second.
  const size_t sizes[] = {1, 319, 333, 7, 640, 2, 1000};
  size_t at = 0;
  // i wraps modulo the 7 sizes, and the last piece is cut to what remains.
  for (size_t i = 0; at < input.size(); i = (i + 1) % std::size(sizes)) {
    const size_t n = std::min(sizes[i], input.size() - at);
    ASSERT_TRUE(pieces.encode(input.data() + at, n, actual));
    at += n;
  }
  ASSERT_TRUE(pieces.flush(actual));
  EXPECT_EQ(actual, expected);

  // The padded last block is the block of the 100 samples followed by silence.
  std::vector<int16_t> padded = input;
  // Zero-filled to 2560 samples, which is 8 whole blocks.
  padded.resize(320 * 8, 0);
  gsm610::Gsm610Encoder zeros;
  std::vector<uint8_t> explicitPadding;
  ASSERT_TRUE(zeros.encode(padded.data(), padded.size(), explicitPadding));
  // Encoding the zero-filled input in one call must give the same bytes as flush, so flush pads
  // with silence.
  EXPECT_EQ(explicitPadding, expected);
}

TEST(Gsm610Codec, DecoderIgnoresATailShorterThanABlock) {
  const std::vector<uint8_t> wav = readBytes(kData + "tone8000_gsm.wav");
  gsm610::Gsm610Wav::Info info;
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(wav.data(), wav.size(), info));
  gsm610::Gsm610Decoder decoder;
  std::vector<int16_t> out;
  // 2·65 + 64 = 194 bytes is two whole blocks and a 64-byte tail. The tail is skipped, leaving
  // 2·320 = 640 samples.
  ASSERT_TRUE(decoder.decode(wav.data() + info.dataOffset, 2 * 65 + 64, out));
  EXPECT_EQ(out.size(), 640u);
}

TEST(Gsm610Wav, HeaderLayoutHasTheLengthAtByte44AndDataAt48) {
  // The header is for 130 data bytes, two blocks, and is 48 bytes long. The RIFF size counts
  // everything after its first 8 bytes: 40 + 130.
  const std::vector<uint8_t> h = gsm610::Gsm610Wav::header(11025, 130);
  ASSERT_EQ(h.size(), 48u);
  EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
  EXPECT_EQ(platform::GetLe32(&h[4]), 40u + 130u);
  EXPECT_EQ(std::memcmp(h.data() + 36 + 4, "data", 4), 0);
  EXPECT_EQ(platform::GetLe32(&h[44]), 130u);
  // The format record: tag 0x31, mono, 11025 Hz, 2239 bytes/s, block 65, 0 bits, cbSize 2, 320.
  const uint8_t record[] = {0x31, 0, 1,  0, 0x11, 0x2B, 0, 0, 0xBF, 0x08,
                            0,    0, 65, 0, 0,    0,    2, 0, 0x40, 0x01};
  // The format chunk's data starts at 20. Rate 11025 is 0x2B11 and 2239 is 0x08BF, both stored low
  // byte first. Samples per block, 320, is 0x0140.
  EXPECT_EQ(std::memcmp(h.data() + 20, record, sizeof(record)), 0);

  std::vector<uint8_t> file = h;
  file.resize(48 + 130, 0);
  gsm610::Gsm610Wav::Info info;
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(file.data(), file.size(), info));
  EXPECT_EQ(info.dataOffset, 48u);
  EXPECT_EQ(info.dataBytes, 130u);
  EXPECT_EQ(info.samplesPerSec, 11025u);
}

TEST(Gsm610Wav, SoxDecodesOurFileToTheSamplesWeDecode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (uint32_t rate : {8000u, 11025u}) {
    const QString wavPath = dir.filePath(QString("ours%1.wav").arg(rate));
    const std::string rawPath = dir.filePath(QString("sox%1.raw").arg(rate)).toStdString();
    // Half a second: 4000 samples at 8000 Hz and 5512 at 11025 Hz. Neither is a whole number of
    // 320-sample blocks.
    const std::vector<int16_t> input = tone(600, 7000, rate, rate / 2);
    ASSERT_TRUE(gsm610::Gsm610Wav::writeFile(wavPath, input.data(), input.size(), rate));

    const corvana::test::ToolRun sox = corvana::test::runTool(
        QStringLiteral("sox"), {wavPath, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                QString::fromStdString(rawPath)});
    // sox must read our file and write its samples as raw little-endian signed 16-bit values.
    ASSERT_EQ(sox.exitCode, 0) << sox.err;

    std::vector<int16_t> ours;
    uint32_t readRate = 0;
    ASSERT_TRUE(gsm610::Gsm610Wav::readFile(wavPath, ours, readRate));
    EXPECT_EQ(readRate, rate);
    // The read-back length is rounded up to whole blocks: 4000 gives 13·320 = 4160, and 5512 gives
    // 18·320 = 5760.
    EXPECT_EQ(ours.size(), (input.size() + 319) / 320 * 320);
    EXPECT_EQ(readRaw16(rawPath), ours);
  }
}

struct Malformed {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
};

void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class Gsm610WavRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(Gsm610WavRefuses, MalformedLayouts) {
  // A valid header for one 65-byte block, followed by a zero block. Each case damages one spot of
  // it.
  std::vector<uint8_t> file = gsm610::Gsm610Wav::header(8000, 65);
  file.resize(48 + 65, 0);
  // Offsets from the format layout: 20 is the format tag, 22 channels, 24–27 the rate and 32 the
  // block size. At 38 the low byte of 320 becomes 0x41, giving 321 samples per block. 16–17 hold
  // the format chunk's length, and 40 is the 'data' id.
  GetParam().damage(file);
  gsm610::Gsm610Wav::Info info;
  EXPECT_FALSE(gsm610::Gsm610Wav::parse(file.data(), file.size(), info));
}

INSTANTIATE_TEST_SUITE_P(Cases, Gsm610WavRefuses,
                         ::testing::Values(Malformed{"NotRiff",
                                                     [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
                                           Malformed{"NotWave",
                                                     [](std::vector<uint8_t>& f) { f[8] = 'X'; }},
                                           Malformed{"PcmTag",
                                                     [](std::vector<uint8_t>& f) { f[20] = 1; }},
                                           Malformed{"Stereo",
                                                     [](std::vector<uint8_t>& f) { f[22] = 2; }},
                                           Malformed{"BlockOf64",
                                                     [](std::vector<uint8_t>& f) { f[32] = 64; }},
                                           Malformed{"OtherSamplesPerBlock",
                                                     [](std::vector<uint8_t>& f) { f[38] = 0x41; }},
                                           Malformed{"ZeroRate",
                                                     [](std::vector<uint8_t>& f) {
                                                       // A sample rate of 0 must be refused.
                                                       f[24] = f[25] = f[26] = f[27] = 0;
                                                     }},
                                           Malformed{"FormatChunkPastEnd",
                                                     [](std::vector<uint8_t>& f) {
                                                       // The format chunk's length becomes 0xFFFF, far
                                                       // beyond the 113-byte file.
                                                       f[16] = 0xFF;
                                                       f[17] = 0xFF;
                                                     }},
                                           Malformed{"NoDataChunk",
                                                     [](std::vector<uint8_t>& f) { f[40] = 'x'; }},
                                           Malformed{"CutInsideFormat",
                                                     [](std::vector<uint8_t>& f) { f.resize(30); }},
                                           Malformed{"Empty",
                                                     [](std::vector<uint8_t>& f) { f.clear(); }}),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                           return std::string(info.param.name);
                         });

TEST(Gsm610Wav, DataLengthIsClippedToTheBytesPresent) {
  // The header claims 6500 data bytes, but only 130 follow it.
  std::vector<uint8_t> file = gsm610::Gsm610Wav::header(8000, 6500);
  file.resize(48 + 130, 0);
  gsm610::Gsm610Wav::Info info;
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(file.data(), file.size(), info));
  // The data length is clipped to the 130 bytes actually present.
  EXPECT_EQ(info.dataBytes, 130u);
}

TEST(Gsm610Wav, ReadFileFailsForMissingAndForeignFiles) {
  std::vector<int16_t> samples;
  uint32_t rate = 0;
  EXPECT_FALSE(gsm610::Gsm610Wav::readFile(QString::fromStdString(kData + "no-such-file.wav"),
                                           samples, rate));
  // An existing file in the data folder that readFile must still refuse.
  EXPECT_FALSE(gsm610::Gsm610Wav::readFile(QString::fromStdString(kData + "tone8000_pcm8.wav"),
                                           samples, rate));
}

}  // namespace
