// The vmsg tool's "convert" and "jpeg" commands, run as a program: their output files, the
// progress bars of both stages, and bad usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "messagefile/MessageCheck.h"

using avitest::AviRecipe;
namespace fs = std::filesystem;

namespace {

// Every test below starts this vmsg program as a separate process through runTool and judges it by
// its exit status, its output streams and the files it leaves behind.
const std::string kVmsg = std::string(CORVANA_PANEL_DIR) + "/vmsg";

TEST(VmsgConvert, WritesTheMessageWithAProgressBarPerStage) {
  std::string avi = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  std::string target = avitest::scratchDir() + "/vmsg_convert.exe";
  // The target is removed first so that a file left over from an earlier run cannot make the
  // checks below pass.
  fs::remove(target);
  const corvana::test::ToolRun run =
      corvana::test::runTool({kVmsg, "convert", avi, "--quality", "50", "-o", target});
  ASSERT_TRUE(run.ok()) << run.err;
  // The output is read back and run through the message checker rather than only checked for
  // existence, so a file with a broken layout fails here; the width of 176 comes from the recipe's
  // picture size.
  auto outcome = messagefile::CheckMessage(avitest::readAll(target));
  ASSERT_TRUE(outcome.ok()) << outcome.error().error().toStdString();
  EXPECT_EQ(outcome.value().header.width, 176);
  const std::string& shown = run.out;
  // Each stage draws a bar 40 characters wide. A finished stage shows 40 '#' then "100%" and a
  // newline. The last check looks for the video bar's first drawing, with 40 '.' and the
  // percentage padded to three places as "  0%".
  EXPECT_NE(shown.find("video [" + std::string(40, '#') + "] 100%\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("sound [" + std::string(40, '#') + "] 100%\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("video [" + std::string(40, '.') + "]   0%"), std::string::npos) << shown;
}

TEST(VmsgJpeg, WritesTheJpeg) {
  std::string bmp = avitest::makeBmp(64, 48, "bgr24");
  std::string target = avitest::scratchDir() + "/vmsg.jpg";
  fs::remove(target);
  ASSERT_TRUE(corvana::test::runTool({kVmsg, "jpeg", bmp, "-o", target}).ok());
  auto bytes = avitest::readAll(target);
  // The size is checked before the first two bytes are read; FF D8 is the JPEG start-of-image
  // marker, and the probe then reads the picture width back out of the file.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(avitest::probe(target, "v", "width"), "64");
}

TEST(VmsgAviCommands, FailuresAndBadUsage) {
  std::string avi = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1});
  std::string bmp = avitest::makeBmp(64, 48, "pal8");
  std::string target = avitest::scratchDir() + "/vmsg_bad.out";
  // Each row pairs a command line with whether it should succeed; every row in this table expects
  // a failure.
  struct Row {
    std::vector<std::string> args;
    bool ok;
  };
  const Row rows[] = {
      {{kVmsg, "convert", avi}, false},
      {{kVmsg, "convert", avi, "--quality", "0", "-o", target}, false},
      {{kVmsg, "convert", avi, "--quality", "101", "-o", target}, false},
      {{kVmsg, "convert", avi, "--bogus", "-o", target}, false},
      {{kVmsg, "convert", bmp, "-o", target}, false},
      {{kVmsg, "jpeg", bmp, "-o", target}, false},
      {{kVmsg, "jpeg", "-o", target}, false},
      {{kVmsg, "export", avi}, false},
      {{kVmsg, "export", avi, "-o", target}, false},  // neither .mp4 nor .webm
      {{kVmsg, "export", avi, "-o", target + ".mp4", "--quality", "0"}, false},
      {{kVmsg, "export", avi, "-o", target + ".mp4", "--max-size", "0"}, false},
      {{kVmsg, "export", bmp, "-o", target + ".webm"}, false},
  };
  for (const auto& row : rows) {
    // The target is removed before each row so the existence checks after it see only what that
    // row's run wrote. A failing command must leave behind neither the plain target nor its .mp4
    // or .webm variant.
    fs::remove(target);
    EXPECT_EQ(corvana::test::runTool(row.args).ok(), row.ok) << row.args[1] << " " << row.args[2];
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".mp4"));
    EXPECT_FALSE(fs::exists(target + ".webm"));
  }
}

}  // namespace

namespace {

// Splits on '\n' and drops empty pieces; text after the last newline is kept. For "a\n\nb", "a" is
// taken, the empty piece between the newlines is skipped, and "b" is taken at the end of the text.
std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A refused conversion says why in one line, naming the input.
TEST(VmsgConvert, RefusalsSayWhyInOneLine) {
  std::string soundOnly = avitest::makeAvi(AviRecipe{"", 0, 0, 0, 1.0, 11025, 1});
  std::string bmp = avitest::makeBmp(64, 48, "bgr24");
  std::string target = avitest::scratchDir() + "/vmsg_refused.exe";
  struct Row {
    std::string source;
    std::string reason;  // a part of the reason
  };
  const Row rows[] = {
      {soundOnly, "sound only"},
      {bmp, "not an AVI"},
      {avitest::scratchDir() + "/no_such.avi", "no such file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    fs::remove(target);
    const corvana::test::ToolRun run =
        corvana::test::runTool({kVmsg, "convert", row.source, "-o", target});
    EXPECT_FALSE(run.ok());
    // Blank lines are dropped, so a trailing newline does not count as a second line of the
    // refusal.
    auto shown = nonEmptyLines(run.err);
    ASSERT_EQ(shown.size(), 1u) << run.err;
    // rfind with a start position of 0 can only match at the front, so this is a starts-with check
    // on the prefix that names the input.
    EXPECT_EQ(shown[0].rfind("vmsg: cannot convert " + row.source + ": ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(row.reason), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(target));
  }
}

// The codec libraries' own complaints about damaged pictures stay off the terminal unless asked
// for with --verbose.
TEST(VmsgConvert, LibraryMessagesOnlyWithVerbose) {
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  auto bytes = avitest::readAll(good);
  // Every 97th byte between 30% and 70% of the file is flipped with XOR 0x5A, leaving the first
  // and last 30% untouched. For a 100000-byte file, that is bytes 30000, 30097 and so on, below
  // 70000.
  for (size_t i = bytes.size() * 3 / 10; i < bytes.size() * 7 / 10; i += 97) bytes[i] ^= 0x5A;
  std::string damaged = avitest::scratchDir() + "/vmsg_damaged.avi";
  ASSERT_TRUE(avitest::writeAll(damaged, bytes));
  std::string target = avitest::scratchDir() + "/vmsg_damaged.exe";

  fs::remove(target);
  const corvana::test::ToolRun quiet =
      corvana::test::runTool({kVmsg, "convert", damaged, "-o", target});
  EXPECT_TRUE(quiet.ok());
  // Without --verbose the damaged input must still convert and write the file, and stderr must be
  // completely empty.
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(fs::exists(target));

  fs::remove(target);
  const corvana::test::ToolRun verbose =
      corvana::test::runTool({kVmsg, "--verbose", "convert", damaged, "-o", target});
  EXPECT_TRUE(verbose.ok());
  auto shown = nonEmptyLines(verbose.err);
  EXPECT_GE(shown.size(), 2u) << verbose.err;
  // With --verbose, every stderr line must carry the "vmsg: library: [" prefix, so no library
  // output reaches the terminal without it.
  for (const auto& line : shown) EXPECT_EQ(line.rfind("vmsg: library: [", 0), 0u) << line;
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
