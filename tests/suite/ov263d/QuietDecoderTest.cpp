// Damaged pictures make the codec library complain; the decoder keeps those complaints off the
// terminal of the program that plays the message, and hands them to a listener when one is set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "H263TestTools.h"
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
  ASSERT_TRUE(h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/qcif-baseline.h263", stream));
  const auto pictures = h263test::splitPictures(stream);
  ASSERT_GE(pictures.size(), 2u);

  // Nothing in this process has touched the libraries' log before: the decoder itself routes it.
  const std::string errors = std::string(CORVANA_BINARY_DIR) + "/ov263d_quiet.err";
  std::fflush(stderr);
  const int terminal = dup(STDERR_FILENO);
  const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(terminal, 0);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  close(file);
  decodeDamaged(pictures);
  std::fflush(stderr);
  dup2(terminal, STDERR_FILENO);
  close(terminal);
  std::ifstream in(errors);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");

  // The same pictures do make the library complain.
  int heard = 0;
  avlog::SetListener([&](int, const std::string&) { ++heard; });
  decodeDamaged(pictures);
  avlog::SetListener({});
  EXPECT_GT(heard, 0);
}

}  // namespace
