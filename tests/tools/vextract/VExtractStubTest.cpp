// The built player stub: a shell part, then the program part. Its header area lies where the
// marker scan finds it, inside a data note of the program part (checked with readelf); the
// program part needs only the C library (ldd, objdump); it says there is no message when run
// plain; a message made from it plays with and without its execute bit, skips folders that do
// not allow running programs, and says in one line why it cannot play (no display, damage, a
// machine that is not x86-64).
#include "MessageTestFiles.h"

#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using messagetest::Bytes;

const QString kStub = messagetest::PanelFile("_VExtract.exe");
const QString kProgramPart = CORVANA_BINARY_DIR "/tools/vextract/vextract-program";

// Where the program part starts in the stub: after the shell part.
size_t ShellPartSize(const Bytes& stub) {
  static const uint8_t kElf[] = {0x7f, 'E', 'L', 'F'};
  const auto at = std::search(stub.begin(), stub.end(), std::begin(kElf), std::end(kElf));
  return static_cast<size_t>(at - stub.begin());
}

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

  // The stub is the shell part followed by the program part, byte for byte.
  const size_t shellPart = ShellPartSize(stub);
  EXPECT_EQ(Bytes(stub.begin() + static_cast<long>(shellPart), stub.end()),
            messagetest::ReadBytes(kProgramPart));
  const uint64_t inProgram = static_cast<uint64_t>(h) - shellPart;
  const std::vector<Section> sections = Sections(kProgramPart);
  ASSERT_FALSE(sections.empty());
  const Section* holder = nullptr;
  for (const Section& section : sections) {
    if (section.offset <= inProgram - 4 && inProgram + 60 <= section.offset + section.size) {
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
                                   const QString& platform, int limitMs = -1,
                                   const QStringList& extraEnvironment = {}) {
  messagetest::RunLimits limits;
  limits.timeoutMs = limitMs;
  // Leaks inside the system's display libraries are not ours (sanitizer builds only).
  limits.environment = {"CORVANA_DEVICES=builtin", "QT_QPA_PLATFORM=" + platform,
                        "LSAN_OPTIONS=suppressions=" CORVANA_SOURCE_DIR "/tests/lsan.supp"};
  // The stub's own stand-in for a window.
  if (platform == "offscreen") limits.environment << "CORVANA_STUB_WINDOW=offscreen";
  limits.environment << extraEnvironment;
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
  const QString trace = dir.filePath("trace");
  const auto run =
      RunMessage("xvfb-run", {"-a", target}, "xcb", -1, {"CORVANA_STUB_TRACE=" + trace});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Each of the five pictures shown once, in order, when the sound clock reached its time.
  QFile lines(trace);
  ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
  const QStringList shown = QString::fromUtf8(lines.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(shown.size(), 5);
  for (int i = 0; i < shown.size(); ++i) {
    const QStringList fields = shown[i].split(' ');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0].toInt(), i);
    EXPECT_GE(fields[2].toDouble() + 0.5, fields[1].toDouble());
  }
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

namespace {

TEST(VExtractStub, ProgramPartNeedsOnlyTheCLibraryAndItsVersion234) {
  const auto ldd = messagetest::Run("ldd", {kProgramPart});
  ASSERT_EQ(ldd.exitCode, 0) << ldd.err.toStdString();
  static const QStringList allowed = {"linux-vdso.so.1", "libc.so.6", "libm.so.6",
                                      "/lib64/ld-linux-x86-64.so.2"};
  int libraries = 0;
  for (const QString& line : ldd.out.split('\n', Qt::SkipEmptyParts)) {
    const QString name = line.trimmed().section(' ', 0, 0);
    EXPECT_TRUE(allowed.contains(name)) << "needs " << name.toStdString();
    ++libraries;
  }
  EXPECT_GE(libraries, 3);
  // No symbol of a C library newer than 2.34.
  const auto symbols = messagetest::Run("objdump", {"-T", kProgramPart});
  static const QRegularExpression version(R"(GLIBC_2\.(\d+))");
  auto matches = version.globalMatch(symbols.out);
  int newest = 0;
  while (matches.hasNext()) newest = std::max(newest, matches.next().captured(1).toInt());
  EXPECT_GT(newest, 0);
  EXPECT_LE(newest, 34);
}

TEST(VExtractStub, ShellPartHoldsNoMarkerAndIsReadableText) {
  const Bytes stub = messagetest::ReadBytes(kStub);
  const size_t shellPart = ShellPartSize(stub);
  ASSERT_LT(shellPart, stub.size());
  EXPECT_EQ(shellPart % 512, 0u);
  const Bytes shell(stub.begin(), stub.begin() + static_cast<long>(shellPart));
  EXPECT_EQ(std::string(shell.begin(), shell.begin() + 10), "#!/bin/sh\n");
  EXPECT_FALSE(messagefile::ScanForHeader(shell)) << "the shell part holds a marker";
  for (uint8_t byte : shell) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f));
  const auto h = messagefile::ScanForHeader(stub);
  ASSERT_TRUE(h);
  EXPECT_GT(*h, shellPart);
}

TEST(VExtractStub, PlaysWithoutItsExecuteBitThroughSh) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
  const auto run =
      RunMessage("sh", {target}, "offscreen", 30000, {"XDG_RUNTIME_DIR=" + dir.path()});
  EXPECT_FALSE(run.crashed) << run.err.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The private copy of the program part is gone.
  EXPECT_EQ(messagetest::FilesIn(dir.path()).filter(".video-message").size(), 0);
}

TEST(VExtractStub, NoDisplaySaysSoInOneLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  const auto run = RunMessage(target, {}, "xcb", 30000, {"DISPLAY="});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 2);
  const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts).filter("display");
  ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
  EXPECT_TRUE(lines[0].contains("no display")) << lines[0].toStdString();
}

TEST(VExtractStub, OtherMachinesGetOneClearLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int h = 0;
  const QString target = ShortMessage(dir, h);
  // A machine whose uname says arm64.
  const QString bin = dir.filePath("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(
      messagetest::WriteBytes(bin + "/uname", messagetest::ToBytes("#!/bin/sh\necho aarch64\n")));
  ASSERT_EQ(::chmod(QFile::encodeName(bin + "/uname").constData(), 0755), 0);
  const auto run = RunMessage("sh", {target}, "offscreen", 30000,
                              {"PATH=" + bin + ":" + qEnvironmentVariable("PATH")});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("x86-64")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("aarch64")) << run.err.toStdString();
}

// A folder on a noexec mount is skipped: the copy lands in the next folder and is removed.
TEST(VExtractStub, NoexecFolderIsSkipped) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a noexec folder needs root";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString noexec = dir.filePath("noexec");
  ASSERT_TRUE(QDir().mkpath(noexec));
  const auto mounted =
      messagetest::Run("mount", {"-t", "tmpfs", "-o", "noexec,size=16m", "tmpfs", noexec});
  if (mounted.exitCode != 0) GTEST_SKIP() << "cannot mount: " << mounted.err.toStdString();
  const QString messages = dir.filePath("messages");
  ASSERT_TRUE(QDir().mkpath(messages));
  int h = 0;
  const QString target = ShortMessage(dir, h);
  const QString moved = messages + "/hello.exe";
  ASSERT_TRUE(QFile::rename(target, moved));
  // $XDG_RUNTIME_DIR comes first and is noexec; HOME has no .cache.
  const auto run = RunMessage("sh", {"-x", moved}, "offscreen", 30000,
                              {"XDG_RUNTIME_DIR=" + noexec, "HOME=" + dir.filePath("home")});
  messagetest::Run("umount", {noexec});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The shell's trace names the copies it made: none stayed in the noexec folder, the one it
  // ran was elsewhere, and none is left.
  static const QRegularExpression made(R"(copy=(\S+\.video-message\.\S+))");
  QStringList copies;
  auto matches = made.globalMatch(run.err);
  while (matches.hasNext()) copies << matches.next().captured(1).remove('\'');
  ASSERT_GE(copies.size(), 2) << run.err.toStdString();
  EXPECT_TRUE(copies.first().startsWith(noexec)) << copies.first().toStdString();
  EXPECT_FALSE(copies.last().startsWith(noexec)) << copies.last().toStdString();
  for (const QString& copy : copies) EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
}

}  // namespace
