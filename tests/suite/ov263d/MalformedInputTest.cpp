// Damaged input: truncated pictures, flipped bits and random bytes give a zero result or a
// picture, never a crash or a read past the given length (every input is an exactly sized heap
// copy, so the address sanitizer sees any such read), and the handle keeps decoding afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/H263TestTools.h"
#include "ov263d/Ov263D.h"

namespace {

using h263test::Bytes;

// A stream file in the test data's h263 folder and the size of its pictures.
struct Fixture {
  const char* file;
  int width;
  int height;
};

const Fixture kFixtures[] = {{"qcif-baseline.h263", 176, 144}, {"qqvga-plus.h263", 160, 120}};

// Decodes or header-checks input through the handle. Returns H263Decompress's result and, when out
// is given, the record as the call left it.
int run(H263Handle handle, std::uint32_t mode, const Bytes& input,
        H263DecodeRecord* out = nullptr) {
  // An exact heap copy: nothing valid lies after it.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size() + (input.empty() ? 1 : 0)]);
  // An empty input still gets a one-byte allocation so input is a real pointer, but its length
  // stays 0 and nothing is copied.
  if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
  H263DecodeRecord record;
  record.mode = mode;
  record.input = copy.get();
  record.inputLength = static_cast<std::uint32_t>(input.size());
  const int result = H263Decompress(handle, &record);
  if (out != nullptr) *out = record;
  return result;
}

class Ov263DMalformed : public ::testing::TestWithParam<Fixture> {
 protected:
  // Fails before any case runs when the stream splits into fewer than two pictures or its first
  // picture does not decode.
  void SetUp() override {
    path_ = std::string(CORVANA_TEST_DATA) + "/h263/" + GetParam().file;
    Bytes stream;
    ASSERT_TRUE(h263test::readFile(path_, stream));
    pictures_ = h263test::splitPictures(stream);
    ASSERT_GE(pictures_.size(), 2u);
    handle_ = H263DecompressBegin(0);
    ASSERT_NE(handle_, nullptr);
    // The first picture decoded on a fresh handle: what a recovered handle must give again.
    H263DecodeRecord record;
    ASSERT_EQ(run(handle_, H263_MODE_DECODE, pictures_[0], &record), 1);
    // Rows of 3 bytes per pixel, rounded up to a multiple of 4. A width of 176 gives 528 bytes,
    // and 144 rows give 76032; 160 gives 480, and 120 rows give 57600.
    const std::size_t size =
        static_cast<std::size_t>((GetParam().width * 3 + 3) / 4 * 4) * GetParam().height;
    firstPicture_.assign(record.output, record.output + size);
  }
  void TearDown() override { H263DecompressEnd(handle_); }

  // Picture 0 decoded again must match SetUp's bytes exactly and report needsPrevious 0, so the
  // bad input before it left the handle usable.
  void expectHandleStillDecodes(const std::string& after) {
    H263DecodeRecord record;
    ASSERT_EQ(run(handle_, H263_MODE_DECODE, pictures_[0], &record), 1) << after;
    EXPECT_EQ(std::memcmp(record.output, firstPicture_.data(), firstPicture_.size()), 0) << after;
    EXPECT_EQ(record.needsPrevious, 0u) << after;
  }

  std::string path_;
  std::vector<Bytes> pictures_;
  Bytes firstPicture_;
  H263Handle handle_ = nullptr;
};

TEST_P(Ov263DMalformed, TruncatedPictures) {
  for (std::size_t p = 0; p < pictures_.size(); ++p) {
    const Bytes& picture = pictures_[p];
    // Gives about 40 cut points per picture, each keeping the first cut bytes. Cut 0 is an empty
    // input, and a picture under 40 bytes is cut at every length.
    const std::size_t step = std::max<std::size_t>(1, picture.size() / 40);
    for (std::size_t cut = 0; cut < picture.size(); cut += step) {
      const Bytes shorter(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(cut));
      H263DecodeRecord record;
      const int decoded = run(handle_, H263_MODE_DECODE, shorter, &record);
      // Only cuts in the first half must fail; a longer prefix may still give a picture.
      if (cut < picture.size() / 2) {
        EXPECT_EQ(decoded, 0) << "picture " << p << " cut to " << cut << " of " << picture.size();
      }
      if (decoded == 0) {
        // A failed decode still names the last good picture (or none).
        EXPECT_EQ(record.needsPrevious, 1u);
      }
      // The header pass gets the same short data; its result is not checked, only that it returns.
      run(handle_, H263_MODE_NEEDS_PREVIOUS, shorter);
    }
    expectHandleStillDecodes("after cutting picture " + std::to_string(p));
  }
}

TEST_P(Ov263DMalformed, FlippedBits) {
  // Fixed seeds make every run damage the same bytes, so a failure can be replayed.
  std::mt19937 random(1234);
  for (int round = 0; round < 150; ++round) {
    Bytes picture = pictures_[static_cast<std::size_t>(round) % pictures_.size()];
    // Rounds take the pictures in turn and flip 1 to 8 bits, one more each round, wrapping after
    // 8.
    const int flips = 1 + round % 8;
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = random() % picture.size();
      picture[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    run(handle_, H263_MODE_DECODE, picture);
    run(handle_, H263_MODE_NEEDS_PREVIOUS, picture);
  }
  expectHandleStillDecodes("after flipped bits");
}

TEST_P(Ov263DMalformed, RandomBytesWithAndWithoutStartCode) {
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    // From 0 to 599 bytes, so empty and very short inputs occur too.
    Bytes data(random() % 600);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    if (round % 2 == 0 && data.size() >= 5) {
      // A plausible start: PSC, then a random header.
      data[0] = 0;
      data[1] = 0;
      // Only the low two bits are kept, so the third byte always passes the start code test of
      // splitPictures.
      data[2] = static_cast<std::uint8_t>(0x80 | (data[2] & 0x03));
    }
    run(handle_, H263_MODE_DECODE, data);
    run(handle_, H263_MODE_NEEDS_PREVIOUS, data);
  }
  expectHandleStillDecodes("after random bytes");
}

TEST_P(Ov263DMalformed, HeaderPassRefusesWhatDoesNotStartAPicture) {
  // Bytes of 0x5A hold no zero pair, so there is no start code to find.
  const Bytes noStartCode(64, 0x5A);
  H263DecodeRecord record;
  EXPECT_EQ(run(handle_, H263_MODE_NEEDS_PREVIOUS, noStartCode, &record), 0);
  EXPECT_EQ(record.needsPrevious, 1u) << "a picture that cannot be read is no seek point";
  // Only the first three bytes, which is the start code and too few header bits.
  const Bytes headerOnly(pictures_[0].begin(), pictures_[0].begin() + 3);
  EXPECT_EQ(run(handle_, H263_MODE_NEEDS_PREVIOUS, headerOnly, &record), 0);
  EXPECT_EQ(run(handle_, H263_MODE_DECODE, noStartCode, &record), 0);
  EXPECT_NE(record.output, nullptr) << "the last good picture is still named";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Ov263DMalformed, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                           // Test names allow only letters, digits and underscores, so
                           // qcif-baseline.h263 becomes qcif_baseline_h263.
                           std::string name = info.param.file;
                           for (auto& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
