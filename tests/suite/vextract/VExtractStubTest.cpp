// The built player stub: its header area lies where the marker scan finds it, inside a data
// note of its own (checked with readelf), it says there is no message when run plain, and a
// message made from it stays executable and finds its own header.
#include "MessageTestFiles.h"

#include "message/MessageAssembler.h"
#include "message/MessageFormat.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using messagetest::Bytes;

const QString kStub = messagetest::PanelFile("_VExtract.exe");

struct Section {
  QString name;
  uint64_t offset = 0;
  uint64_t size = 0;
  QString flags;
};

// The section table as binutils' readelf prints it.
std::vector<Section> Sections(const QString& file) {
  const auto run = messagetest::Run("readelf", {"-SW", file});
  std::vector<Section> sections;
  static const QRegularExpression line(
      R"(^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([A-Z]*)\s)");
  for (const QString& text : run.out.split('\n')) {
    const auto match = line.match(text);
    if (!match.hasMatch()) continue;
    sections.push_back({match.captured(1), match.captured(2).toULongLong(nullptr, 16),
                        match.captured(3).toULongLong(nullptr, 16), match.captured(4)});
  }
  return sections;
}

TEST(VExtractStub, HeaderAreaLiesInItsOwnDataNote) {
  int h = 0;
  ASSERT_NE(messagefile::LocateHeader(kStub, h), 0) << "no marker in " << kStub.toStdString();
  const Bytes stub = messagetest::ReadBytes(kStub);
  ASSERT_LT(static_cast<uint32_t>(h), messagefile::kMarkerScanLimit);
  ASSERT_LE(static_cast<size_t>(h) + messagefile::kHeaderAreaSize, stub.size());
  EXPECT_EQ(std::string(stub.begin() + h - 4, stub.begin() + h), "VDIM");
  // A plain stub's header area is zero: it names no message.
  EXPECT_EQ(Bytes(stub.begin() + h, stub.begin() + h + 60), Bytes(60, 0));

  const std::vector<Section> sections = Sections(kStub);
  ASSERT_FALSE(sections.empty());
  const Section* holder = nullptr;
  for (const Section& section : sections) {
    if (section.offset <= static_cast<uint64_t>(h) - 4 && static_cast<uint64_t>(h) + 60 <= section.offset + section.size) {
      holder = &section;
    }
  }
  ASSERT_NE(holder, nullptr) << "the header area lies in no section";
  EXPECT_EQ(holder->name, ".note.corvana.message");
  EXPECT_TRUE(holder->flags.contains('A'));
  EXPECT_FALSE(holder->flags.contains('X')) << "header area in code";
  EXPECT_FALSE(holder->flags.contains('W'));
}

TEST(VExtractStub, PlainStubSaysThereIsNoMessage) {
  const auto run = messagetest::Run(kStub, {});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out.trimmed(), "This program holds no message.");
}

TEST(VExtractStub, MessageMadeFromItRunsAndFindsItsHeader) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath("hello.exe");
  int h = 0;
  const auto result = messagefile::MakeMessage(kStub, messagetest::DataFile("video.dat"),
                                               messagetest::DataFile("sound.wav"), target, 176, 144, h);
  ASSERT_EQ(result.result, 1) << result.text.toStdString();
  EXPECT_TRUE(QFileInfo(target).isExecutable());

  const auto run = messagetest::Run(target, {});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("176x144 message of 15 frames")) << run.out.toStdString();

  // A damaged copy says so and fails, without crashing.
  Bytes bytes = messagetest::ReadBytes(target);
  messagetest::Put32(bytes, h + messagefile::kVideoLengthField, 0xFFFFFFFF);
  const QString damaged = dir.filePath("damaged.exe");
  ASSERT_TRUE(messagetest::WriteBytes(damaged, bytes));
  ASSERT_EQ(::chmod(QFile::encodeName(damaged).constData(), 0755), 0);
  const auto bad = messagetest::Run(damaged, {});
  EXPECT_FALSE(bad.crashed);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains("video data runs past the end")) << bad.err.toStdString();
}

}  // namespace
