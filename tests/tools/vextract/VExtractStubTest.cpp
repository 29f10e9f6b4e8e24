// The built player stub: its header area lies where the marker scan finds it, inside a data
// note of its own (checked with readelf), it says there is no message when run plain, and a
// message made from it stays executable and finds its own header.
#include "MessageTestFiles.h"

#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageFormat.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    if (section.offset <= static_cast<uint64_t>(h) - 4 &&
        static_cast<uint64_t>(h) + 60 <= section.offset + section.size) {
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

// A short message (5 pictures, 3 sound buffers) cut from the ffmpeg and sox test data, so the
// stub plays it to its end in a fraction of a second.
QString ShortMessage(const QTemporaryDir& dir, int& h, bool withSound = true) {
  const Bytes video = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
  size_t cut = 0;
  for (int i = 0; i < 5; ++i) cut += messagetest::Get32(video, cut);
  messagetest::WriteBytes(dir.filePath("video.dat"),
                          Bytes(video.begin(), video.begin() + static_cast<long>(cut)));
  Bytes wav = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
  wav.resize(48 + 390);
  messagetest::Put32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
  messagetest::Put32(wav, 44, 390);
  messagetest::WriteBytes(dir.filePath("sound.wav"), wav);
  const QString target = dir.filePath("hello.exe");
  const auto result = messagefile::MakeMessage(kStub, dir.filePath("video.dat"),
                                               withSound ? dir.filePath("sound.wav") : QString(),
                                               target, 176, 144, h);
  EXPECT_TRUE(result.ok()) << result.error().text.toStdString();
  return target;
}

// Runs a message with the built-in sound card (no device needed, plays at the real rate). A run
// that outlasts `limitMs` is killed and reported as crashed, with "timed out" as its error.
messagetest::ProgramRun RunMessage(const QString& program, const QStringList& arguments,
                                   const QString& platform, int limitMs = -1) {
  messagetest::RunLimits limits;
  limits.timeoutMs = limitMs;
  // Leaks inside the system's display libraries are not ours (sanitizer builds only).
  limits.environment = {"CORVANA_DEVICES=builtin", "QT_QPA_PLATFORM=" + platform,
                        "LSAN_OPTIONS=suppressions=" CORVANA_SOURCE_DIR "/tests/lsan.supp"};
  messagetest::BoundedRun run = messagetest::RunBounded(program, arguments, limits);
  if (run.timedOut) {
    run.crashed = true;
    run.err = QStringLiteral("timed out");
  }
  return run;
}

TEST(VExtractStub, MessageMadeFromItPlaysToItsEnd) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  EXPECT_TRUE(QFileInfo(target).isExecutable());
  const auto run = RunMessage(target, {}, "offscreen");
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST(VExtractStub, MessageWithoutSoundPlaysItsPicturesToTheEnd) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h, false);
  const auto run = RunMessage(target, {}, "offscreen");
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST(VExtractStub, PlaysUnderXvfb) {
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
    GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  const auto run = RunMessage("xvfb-run", {"-a", target}, "xcb");
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST(VExtractStub, DamagedMessageSaysWhyAndFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  // A damaged copy says so and fails, without crashing or opening a window.
  Bytes bytes = messagetest::ReadBytes(target);
  messagetest::Put32(bytes, h + messagefile::kVideoLengthField, 0xFFFFFFFF);
  const QString damaged = dir.filePath("damaged.exe");
  ASSERT_TRUE(messagetest::WriteBytes(damaged, bytes));
  ASSERT_EQ(::chmod(QFile::encodeName(damaged).constData(), 0755), 0);
  const auto bad = RunMessage(damaged, {}, "offscreen");
  EXPECT_FALSE(bad.crashed);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains("video data runs past the end")) << bad.err.toStdString();
}

// Sound format blocks that no player can time or play: the stub refuses them at once, naming the
// field, and never opens a window or a sound device for them.
TEST(VExtractStub, UnplayableSoundFormatIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Bytes&, size_t)> damage;  // on the 20-byte format record at the offset
    const char* reason;
  };
  const Case cases[] = {
      {"sample rate 0", [](Bytes& b, size_t at) { messagetest::Put32(b, at + 4, 0); },
       "sample rate of 0"},
      {"no channels", [](Bytes& b, size_t at) { messagetest::Put16(b, at + 2, 0); }, "0 channels"},
      {"block align 0", [](Bytes& b, size_t at) { messagetest::Put16(b, at + 12, 0); },
       "block align of 0"},
      {"no bytes per second", [](Bytes& b, size_t at) { messagetest::Put32(b, at + 8, 0); },
       "0 average bytes per second"},
      {"PCM all zero",
       [](Bytes& b, size_t at) {
         messagetest::Put16(b, at, messagefile::kFormatTagPcm);
         messagetest::Put16(b, at + 2, 0);
         messagetest::Put32(b, at + 4, 0);
         messagetest::Put32(b, at + 8, 0);
         messagetest::Put16(b, at + 12, 0);
       },
       "sample rate of 0"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString good = ShortMessage(dir, h);
  const Bytes original = messagetest::ReadBytes(good);
  const size_t record =
      messagetest::Get32(original, static_cast<size_t>(h) + messagefile::kAudioOffsetField) +
      messagetest::Get32(original, static_cast<size_t>(h) + messagefile::kAudioLengthField) + 4;
  ASSERT_EQ(Bytes(original.begin() + static_cast<long>(record), original.end()),
            Bytes(messagefile::kGsmFormatBlock.begin(), messagefile::kGsmFormatBlock.end()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = original;
    c.damage(bytes, record);
    const QString hostile = dir.filePath("hostile.exe");
    ASSERT_TRUE(messagetest::WriteBytes(hostile, bytes));
    ASSERT_EQ(::chmod(QFile::encodeName(hostile).constData(), 0755), 0);
    const auto run = RunMessage(hostile, {}, "offscreen", 30000);
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
  }
}

}  // namespace
