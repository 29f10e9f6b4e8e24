// Damaged pictures make the codec library complain; the decoder keeps those complaints off the
// terminal of the program that plays the message, and hands them to a listener when one is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/H263TestTools.h"
#include "support/StderrCapture.h"
#include "avlog/LibraryLog.h"
#include "ov263d/Ov263D.h"

namespace {

using h263test::Bytes;

// Decodes every picture of the stream with bytes flipped in its second half.
void decodeDamaged(const std::vector<Bytes>& pictures) {
  H263Handle handle = H263DecompressBegin(0);
  ASSERT_NE(handle, nullptr);
  for (Bytes picture : pictures) {
    for (size_t i = picture.size() / 2; i < picture.size(); i += 7) picture[i] ^= 0xA5;
    H263DecodeRecord record;
    record.mode = H263_MODE_DECODE;
    record.input = picture.data();
    record.inputLength = static_cast<std::uint32_t>(picture.size());
    H263Decompress(handle, &record);
  }
  H263DecompressEnd(handle);
}

TEST(Ov263DQuiet, DamagedPicturesSayNothingOnTheTerminal) {
  Bytes stream;
  ASSERT_TRUE(
      h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/qcif-baseline.h263", stream));
  const auto pictures = h263test::splitPictures(stream);
  ASSERT_GE(pictures.size(), 2u);

  // Nothing in this process has touched the libraries' log before: the decoder itself routes it.
  const std::string errors = std::string(CORVANA_BINARY_DIR) + "/ov263d_quiet.err";
  const auto said = corvana::test::CaptureStderr(errors, [&] { decodeDamaged(pictures); });
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, "");

  // The same pictures do make the library complain.
  int heard = 0;
  avlog::SetListener([&](int, const std::string&) { ++heard; });
  decodeDamaged(pictures);
  avlog::SetListener({});
  EXPECT_GT(heard, 0);
}

}  // namespace
