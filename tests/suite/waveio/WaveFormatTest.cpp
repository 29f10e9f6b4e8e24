// Wave-format records: the GSM record as bytes, parsing, derived PCM fields and which formats
// the devices accept.
#include <gtest/gtest.h>

#include "waveio/WaveFormat.h"
#include "waveio/WaveResult.h"

namespace {

using waveio::WaveFormat;

TEST(WaveFormat, GsmRecordIsTheTwentyByteFormatBlock) {
  const std::vector<uint8_t> expected = {0x31, 0x00, 0x01, 0x00, 0x11, 0x2B, 0x00,
                                         0x00, 0xBF, 0x08, 0x00, 0x00, 0x41, 0x00,
                                         0x00, 0x00, 0x02, 0x00, 0x40, 0x01};
  // The record built for 11025 Hz must serialise to exactly these twenty bytes and parse back to
  // an equal, supported record.
  EXPECT_EQ(WaveFormat::gsm610(11025).bytes(), expected);
  WaveFormat parsed;
  ASSERT_TRUE(WaveFormat::parse(expected.data(), expected.size(), parsed));
  EXPECT_EQ(parsed, WaveFormat::gsm610(11025));
  EXPECT_TRUE(parsed.supported());
  // Derived from whole GSM blocks: 8000 / 320 samples per block is 25 blocks a second, and 25 x 65
  // bytes is 1625.
  EXPECT_EQ(WaveFormat::gsm610(8000).nAvgBytesPerSec, 1625u);
}

TEST(WaveFormat, PcmFieldsAreDerived) {
  // Block alignment is channels x bits / 8 = 2 x 16 / 8 = 4, and the byte rate is 22050 x 4 =
  // 88200. The record is 18 bytes: 16 fixed bytes plus the cbSize field.
  const WaveFormat f = WaveFormat::pcm(22050, 16, 2);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(f.bytes().size(), 18u);
  WaveFormat parsed;
  const std::vector<uint8_t> bytes = f.bytes();
  ASSERT_TRUE(WaveFormat::parse(bytes.data(), bytes.size(), parsed));
  EXPECT_EQ(parsed, f);
  // A 16-byte record (no cbSize) is read as cbSize 0.
  ASSERT_TRUE(WaveFormat::parse(bytes.data(), 16, parsed));
  EXPECT_EQ(parsed, f);
}

TEST(WaveFormat, ParseRefusesShortRecords) {
  const std::vector<uint8_t> gsm = WaveFormat::gsm610().bytes();
  WaveFormat parsed;
  // Fifteen bytes cannot hold the 16 fixed bytes.
  EXPECT_FALSE(WaveFormat::parse(gsm.data(), 15, parsed));
  EXPECT_FALSE(WaveFormat::parse(gsm.data(), 19, parsed));  // cbSize 2 announced, one byte present
  // A null pointer is refused even though the length would otherwise be enough.
  EXPECT_FALSE(WaveFormat::parse(nullptr, 20, parsed));
}

TEST(WaveFormat, FramesInWholeUnits) {
  // Only whole blocks count. 130 bytes are two 65-byte blocks of 320 frames; 129 bytes hold only
  // one. For 16-bit stereo, 10 bytes hold two 4-byte frames and the last 2 bytes are ignored.
  EXPECT_EQ(WaveFormat::gsm610().framesIn(130), 640u);
  EXPECT_EQ(WaveFormat::gsm610().framesIn(129), 320u);
  EXPECT_EQ(WaveFormat::pcm(8000, 16, 2).framesIn(10), 2u);
}

struct FormatCase {
  const char* name;
  WaveFormat format;
  bool supported;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Takes the record by value, so each case edits its own copy of the factory record.
WaveFormat with(WaveFormat f, void (*change)(WaveFormat&)) {
  change(f);
  return f;
}

class WaveFormatSupport : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WaveFormatSupport, Decides) {
  // Each case compares supported() with the expected verdict. The accepted cases include GSM with
  // cbSize and samples per block both zero; each refused case changes a single field of a valid
  // record.
  EXPECT_EQ(GetParam().format.supported(), GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFormatSupport,
    ::testing::Values(
        FormatCase{"Pcm8Mono11025", WaveFormat::pcm(11025, 8, 1), true},
        FormatCase{"Pcm16Stereo44100", WaveFormat::pcm(44100, 16, 2), true},
        FormatCase{"Gsm11025", WaveFormat::gsm610(11025), true},
        FormatCase{"Gsm8000", WaveFormat::gsm610(8000), true},
        FormatCase{"GsmWithoutExtra",
                   with(WaveFormat::gsm610(),
                        [](WaveFormat& f) {
                          f.cbSize = 0;
                          f.wSamplesPerBlock = 0;
                        }),
                   true},
        FormatCase{"AdpcmTag",
                   with(WaveFormat::pcm(11025, 16), [](WaveFormat& f) { f.wFormatTag = 2; }),
                   false},
        FormatCase{"Pcm12Bits",
                   with(WaveFormat::pcm(11025, 16), [](WaveFormat& f) { f.wBitsPerSample = 12; }),
                   false},
        FormatCase{"PcmWrongAlign",
                   with(WaveFormat::pcm(11025, 16), [](WaveFormat& f) { f.nBlockAlign = 1; }),
                   false},
        FormatCase{"PcmThreeChannels", WaveFormat::pcm(11025, 16, 3), false},
        FormatCase{"PcmZeroRate", WaveFormat::pcm(0, 16), false},
        FormatCase{"GsmStereo", with(WaveFormat::gsm610(), [](WaveFormat& f) { f.nChannels = 2; }),
                   false},
        FormatCase{"GsmBlock64",
                   with(WaveFormat::gsm610(), [](WaveFormat& f) { f.nBlockAlign = 64; }), false},
        FormatCase{"Gsm160PerBlock",
                   with(WaveFormat::gsm610(), [](WaveFormat& f) { f.wSamplesPerBlock = 160; }),
                   false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(WaveResult, EveryResultHasAText) {
  for (auto r :
       {waveio::WaveResult::Ok, waveio::WaveResult::BadDeviceId, waveio::WaveResult::BadFormat,
        waveio::WaveResult::StillPlaying, waveio::WaveResult::Unprepared}) {
    // None of the listed results may fall through to the generic text.
    EXPECT_STRNE(waveio::waveResultText(r), "unknown sound error");
  }
}

}  // namespace
