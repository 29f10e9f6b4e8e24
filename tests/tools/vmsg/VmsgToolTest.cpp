// The vmsg tool as a user runs it: make, info, check and extract on the built player stub and
// the committed ffmpeg/sox data, and a clear one-line error for every kind of bad file.
#include "MessageTestFiles.h"

#include "messagefile/MessageFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

using messagetest::Bytes;

// Paths from messagetest::PanelFile to the vmsg tool and the player stub; every test runs vmsg as
// a separate process and judges it only by exit code, stdout, stderr and the files it leaves.
const QString kVmsg = messagetest::PanelFile("vmsg");
const QString kStub = messagetest::PanelFile("_VExtract.exe");

// Each test gets a fresh temporary directory holding message.exe, built from the stub, the
// committed video and the committed sound at 176x144.
class MessageVmsgTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    message_ = dir_.filePath("message.exe");
    // The same make call a user would type; if it fails, the ASSERTs end the test before its body
    // runs and show the tool's stderr as the reason.
    const auto made = messagetest::Run(
        kVmsg, {"make", "--stub", kStub, "--video", messagetest::DataFile("video.dat"), "--sound",
                messagetest::DataFile("sound.wav"), "--size", "176x144", "-o", message_});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_FALSE(made.crashed);
  }

  // Names a file inside the test's temporary directory, so outputs never land next to the
  // committed data and vanish with the directory.
  QString path(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  QString message_;
};

// A round trip: extract must hand back the exact committed bytes, not just data of the right size.
TEST_F(MessageVmsgTool, ExtractGivesBackTheExactVideoAndSound) {
  const auto extracted = messagetest::Run(
      kVmsg, {"extract", message_, "--video", path("v.dat"), "--sound", path("s.wav")});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
  EXPECT_EQ(messagetest::ReadBytes(path("v.dat")),
            messagetest::ReadBytes(messagetest::DataFile("video.dat")));
  // The fixture is already in the 48-byte layout, so the WAV comes back byte for byte.
  EXPECT_EQ(messagetest::ReadBytes(path("s.wav")),
            messagetest::ReadBytes(messagetest::DataFile("sound.wav")));
  // And sox reads it: 35 GSM blocks of 320 samples.
  const auto soxi = messagetest::Run("sox", {"--i", "-s", path("s.wav")});
  // sox must accept the file before its count is compared, so a WAV that sox refuses shows sox's
  // own error; trimmed() drops the newline after the number.
  ASSERT_EQ(soxi.exitCode, 0) << soxi.err.toStdString();
  EXPECT_EQ(soxi.out.trimmed(), "11200");
}

// The whole list of lines is compared, so an added, dropped or reordered line of info fails the
// test, not only a wrong value.
TEST_F(MessageVmsgTool, InfoReadsTheValuesWritten) {
  const Bytes video = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
  // The video is appended right after the stub, so the stub size is the expected video offset, and
  // stub size plus video size is the expected audio offset.
  const qint64 stubSize = QFileInfo(kStub).size();
  const auto info = messagetest::Run(kVmsg, {"info", message_});
  ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
  // The expected header offset is the one found in the plain stub, so make must keep the header
  // where the stub has it.
  int headerOffset = 0;
  messagefile::LocateHeader(kStub, headerOffset);
  // 2275 audio bytes are 35 blocks of 65 bytes; 35 × 320 = 11200 samples at 11025 Hz last 11200 /
  // 11025 ≈ 1.0159 s, shown as 1016 ms.
  const QStringList expected = {
      QString("header offset: %1").arg(headerOffset),
      "version: 0x20200",
      "frame length field: 32 bits",
      "picture: 176x144",
      QString("video offset: %1").arg(stubSize),
      QString("video length: %1").arg(video.size()),
      "frames: 15",
      "first frame time: 0 ms",
      "last frame time: 933 ms",
      QString("audio offset: %1").arg(stubSize + static_cast<qint64>(video.size())),
      "audio length: 2275",
      "format block size: 20",
      "audio format: tag 0x0031 (GSM 6.10), 1 channel(s), 11025 Hz, 2239 bytes/s, block 65, 320 "
      "samples/block",
      "audio duration: 1016 ms",
  };
  // trimmed() removes the final newline first, so split gives no empty last element to spoil the
  // comparison.
  EXPECT_EQ(info.out.trimmed().split('\n'), expected);

  // check prints a one-line summary whose counts must agree with the frames and audio length that
  // info reported.
  const auto check = messagetest::Run(kVmsg, {"check", message_});
  EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
  EXPECT_TRUE(check.out.contains("ok (15 frames, 2275 sound bytes)")) << check.out.toStdString();
}

// A stub with nothing appended is not an error for info, which reports it with exit 0, but extract
// has nothing to give and fails with 1.
TEST_F(MessageVmsgTool, PlainStubHoldsNoMessage) {
  const auto info = messagetest::Run(kVmsg, {"info", kStub});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(info.out.contains("message: none")) << info.out.toStdString();
  const auto extract = messagetest::Run(kVmsg, {"extract", kStub, "--video", path("v.dat")});
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_TRUE(extract.err.contains("holds no message"));
}

// A message made without --sound, and at another picture size, to see that the size is stored as
// given.
TEST_F(MessageVmsgTool, MessageWithoutSound) {
  const QString silent = path("silent.exe");
  const auto made = messagetest::Run(
      kVmsg, {"make", "--stub", kStub, "--video", messagetest::DataFile("video.dat"), "--size",
              "352x288", "-o", silent});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const auto info = messagetest::Run(kVmsg, {"info", silent});
  EXPECT_TRUE(info.out.contains("picture: 352x288\n"));
  // The three lines must be adjacent, so no format block line may stand between the audio length
  // and the audio format.
  EXPECT_TRUE(info.out.contains("audio offset: 0\naudio length: 0\naudio format: none\n"))
      << info.out.toStdString();
  // Asking for sound that is not there fails the whole extract with exit 1, even though the video
  // could be written.
  const auto extract = messagetest::Run(
      kVmsg, {"extract", silent, "--video", path("v.dat"), "--sound", path("s.wav")});
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_TRUE(extract.err.contains("has no sound to extract"));
  // Neither output exists afterwards, not even the video: the missing sound must be found before
  // anything is written.
  EXPECT_FALSE(QFile::exists(path("v.dat")));
  EXPECT_FALSE(QFile::exists(path("s.wav")));
}

// Older messages: 16-bit frame records, and before 0x20000 no format block but an assumed GSM
// format. The committed 16-bit records have the same length as the 32-bit ones.
TEST_F(MessageVmsgTool, InfoOnOlderVersions) {
  // Starts from the built message and lays the committed 16-bit records over its video; the ASSERT
  // requires them to match the header's video length, so the copy fills exactly the video area.
  Bytes bytes = messagetest::ReadBytes(message_);
  const Bytes video16 = messagetest::ReadBytes(messagetest::DataFile("video16.dat"));
  int h = 0;
  messagefile::LocateHeader(message_, h);
  // The word at header + 8 is the video offset, the one at header + 32 the video length, and the
  // one at header + 56 the version the loop rewrites.
  const uint32_t s = messagetest::Get32(bytes, h + 8);
  ASSERT_EQ(video16.size(), messagetest::Get32(bytes, h + 32));
  std::copy(video16.begin(), video16.end(), bytes.begin() + s);
  // One version per row, with the format line info must print and whether a format block size line
  // is expected.
  struct Row {
    uint32_t version;
    const char* format;
    bool block;
  };
  // 0x20100 still has a format block; 0x10000 has none and info shows the assumed GSM format at
  // 11025 Hz; version 0 assumes 8000 Hz, with its own byte rate.
  const Row rows[] = {
      {0x20100, "audio format: tag 0x0031 (GSM 6.10), 1 channel(s), 11025 Hz, 2239 bytes/s", true},
      {0x10000, "audio format: tag 0x0031 (GSM 6.10), 1 channel(s), 11025 Hz, 2239 bytes/s", false},
      {0, "audio format: tag 0x0031 (GSM 6.10), 1 channel(s), 8000 Hz, 1625 bytes/s", false},
  };
  // bytes is reused across rows; only the version word changes, and each row writes its own
  // version before it runs info.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    messagetest::Put32(bytes, h + 56, row.version);
    const QString file = path("old.exe");
    ASSERT_TRUE(messagetest::WriteBytes(file, bytes));
    const auto info = messagetest::Run(kVmsg, {"info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("frame length field: 16 bits\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("frames: 15\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(row.format)) << info.out.toStdString();
    EXPECT_EQ(info.out.contains("format block size: 20"), row.block);
    // Read with 32-bit lengths, the same records do not fit: the version decides the layout.
    messagetest::Put32(bytes, h + 56, 0x20200);
    // The version is put back to 0x20200 only for the check run; the next row overwrites it with
    // its own version first.
    ASSERT_TRUE(messagetest::WriteBytes(file, bytes));
    // check must fail rather than misread the 16-bit records as 32-bit ones.
    EXPECT_EQ(messagetest::Run(kVmsg, {"check", file}).exitCode, 1);
  }
}

// Damaged copies of the message: each gives one line on stderr and exit code 1 from every
// command that reads a message.
TEST_F(MessageVmsgTool, BadFilesGiveOneLineAndFail) {
  // good stays untouched; each row damages a fresh copy, so no damage carries over into the next
  // row.
  const Bytes good = messagetest::ReadBytes(message_);
  int h = 0;
  messagefile::LocateHeader(message_, h);
  // s is the video offset (header + 8), audioOffset the sound offset (header + 16) and a the sound
  // length (header + 40); the format block size word lies right after the sound data, at
  // audioOffset + a.
  const uint32_t s = messagetest::Get32(good, h + 8);
  const uint32_t audioOffset = messagetest::Get32(good, h + 16);
  const uint32_t a = messagetest::Get32(good, h + 40);
  struct Row {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Each row names a damage, applies it to a copy and gives a fragment the single error line must
  // contain. Values near 0xFFFFFFFF must still be reported as running past the end, whatever
  // offset they are added to; a sound length of 0xFFFFFFFF read as signed 32-bit is -1, hence
  // negative; a first record length of 0x10000 points past the video data, and 3 is below the
  // 8-byte record head.
  const std::vector<Row> rows = {
      {"truncated in the video", [&](Bytes& b) { b.resize(s + 1000); },
       "video data runs past the end"},
      {"truncated in the header", [&](Bytes& b) { b.resize(h + 30); },
       "header area lies past the end"},
      {"empty file", [&](Bytes& b) { b.clear(); }, "no message marker"},
      {"video offset past the end", [&](Bytes& b) { messagetest::Put32(b, h + 8, 0x7FFFFFF0); },
       "video data runs past the end"},
      {"video length 0xFFFFFFFF", [&](Bytes& b) { messagetest::Put32(b, h + 32, 0xFFFFFFFF); },
       "video data runs past the end"},
      {"audio length 0xFFFFFFFF", [&](Bytes& b) { messagetest::Put32(b, h + 40, 0xFFFFFFFF); },
       "sound length is negative"},
      {"audio offset past the end", [&](Bytes& b) { messagetest::Put32(b, h + 16, 0xFFFFFFF0); },
       "sound data runs past the end"},
      {"format block larger than the file",
       [&](Bytes& b) { messagetest::Put32(b, audioOffset + a, 0x00FFFFFF); },
       "format block runs past the end"},
      {"format block size 0xFFFFFFFF",
       [&](Bytes& b) { messagetest::Put32(b, audioOffset + a, 0xFFFFFFFF); },
       "format block runs past the end"},
      {"frame record past the data", [&](Bytes& b) { messagetest::Put32(b, s, 0x10000); },
       "frame record runs past the end of the video data"},
      {"frame record shorter than its head", [&](Bytes& b) { messagetest::Put32(b, s, 3); },
       "shorter than its 8-byte head"},
      {"no marker", [&](Bytes& b) { std::fill(b.begin(), b.begin() + h, 0); }, "no message marker"},
  };
  // Each damaged file is tried with all three reading commands; each must exit 1, print nothing on
  // stdout and give exactly one stderr line starting "vmsg: FILE: " and holding the row's reason.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes bad = good;
    row.damage(bad);
    const QString file = path("bad.exe");
    ASSERT_TRUE(messagetest::WriteBytes(file, bad));
    for (const QStringList& args : {QStringList{"info", file}, QStringList{"check", file},
                                    QStringList{"extract", file, "--video", path("out.dat")}}) {
      const auto run = messagetest::Run(kVmsg, args);
      EXPECT_FALSE(run.crashed);
      EXPECT_EQ(run.exitCode, 1) << args.first().toStdString();
      EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
      EXPECT_TRUE(run.err.startsWith("vmsg: " + file + ": ")) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains(row.reason)) << run.err.toStdString();
      EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
  }
  // A file that does not exist also fails with exit 1; only the exit code and the cannot-open
  // reason are pinned here.
  const auto missing = messagetest::Run(kVmsg, {"check", path("missing.exe")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("cannot open"));
}

// Usage mistakes exit 2, apart from the exit 1 of bad files: no or an unknown command, a wrong
// number of files, make without --size or with a size that has a zero or no x, an unknown option,
// and extract without --video or with no value for it.
TEST_F(MessageVmsgTool, UsageErrorsExitWithTwo) {
  const QStringList video = {"--video", messagetest::DataFile("video.dat")};
  const QList<QStringList> rows = {
      {},
      {"show", message_},
      {"info"},
      {"info", message_, message_},
      {"make", "--stub", kStub, "--video", messagetest::DataFile("video.dat"), "-o", path("x.exe")},
      {"make", "--stub", kStub, "--video", messagetest::DataFile("video.dat"), "--size", "0x144",
       "-o", path("x.exe")},
      {"make", "--stub", kStub, "--video", messagetest::DataFile("video.dat"), "--size", "176",
       "-o", path("x.exe")},
      {"make", "--stub", kStub, "--bogus", "1"},
      {"extract", message_},
      {"extract", message_, "--video"},
  };
  for (const QStringList& args : rows) {
    const auto run = messagetest::Run(kVmsg, args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.startsWith("vmsg: ")) << run.err.toStdString();
  }
  // x.exe is the output of every make row here, so its absence shows each usage error was refused
  // before any output was opened.
  EXPECT_FALSE(QFile::exists(path("x.exe")));
}

// Every command that takes options names the one it refuses as it was typed, in its first line,
// and exits with 2 before it reads or writes a file.
TEST_F(MessageVmsgTool, BadOptionsAreNamedAsTypedAndExitWithTwo) {
  const QString video = messagetest::DataFile("video.dat");
  const QString out = path("x.out");
  // Each row pairs a command line with the exact first stderr line, since commands word their
  // refusals differently; the "-o" + out row joins value and flag into one argument, which must be
  // named in full as an unknown option.
  const struct {
    QStringList args;
    std::string firstLine;
  } rows[] = {
      {{"make", "--stub", kStub, "--video", video, "--size", "176x144", "-o"},
       "vmsg: option '-o' needs a value"},
      {{"make", "--stub", kStub, "--video", video, "--size", "176x144", "-o" + out},
       "vmsg: unknown option '-o" + out.toStdString() + "'"},
      {{"make", "--stub", kStub, "--video", video, "--size", "176x144", "--bogus=1", "-o", out},
       "vmsg: unknown option '--bogus=1'"},
      {{"extract", message_, "--video", out, "--sound"}, "vmsg: option '--sound' needs a value"},
      {{"extract", message_, "--video", out, "-x", "1"}, "vmsg: unknown option '-x'"},
      {{"convert", "in.avi", "-o"}, "vmsg: -o wants a value"},
      {{"convert", "in.avi", "--quality", "0", "-o", out}, "vmsg: --quality wants 1..100, got '0'"},
      {{"convert", "in.avi", "--speed", "2", "-o", out}, "vmsg: unknown option '--speed'"},
      {{"convert", "in.avi", "two.avi", "-o", out}, "vmsg: unexpected argument 'two.avi'"},
      {{"jpeg", "in.bmp", "--quality", "50", "-o", out}, "vmsg: unknown option '--quality'"},
      {{"jpeg", "in.bmp"}, "vmsg: missing -o OUT"},
      {{"frame", message_, "0", "-o"}, "usage: vmsg frame FILE N -o OUT.bmp"},
      {{"frame", message_, "0", "--bogus", "-o", out}, "usage: vmsg frame FILE N -o OUT.bmp"},
      {{"frame", message_, "-1", "-o", out}, "usage: vmsg frame FILE N -o OUT.bmp"},
      {{"play", "--bogus", message_}, "usage: vmsg play [--wave-player] FILE"},
      {{"record", "--seconds", "2", "-o"}, "vmsg record: -o needs a value"},
      {{"record", "--colour", "red", "-o", out}, "vmsg record: bad option or value: --colour red"},
      {{"record", "stray", "-o", out}, "vmsg record: bad option or value: stray -o"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.join(' ').toStdString());
    const auto run = messagetest::Run(kVmsg, row.args);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 2);
    // section('\n', 0, 0) takes the first stderr line only; any later lines, such as a usage text,
    // are not compared.
    EXPECT_EQ(run.err.section('\n', 0, 0).toStdString(), row.firstLine);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // out must still be missing after every row, including the rows that name it correctly as the
    // output.
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST_F(MessageVmsgTool, HelpNamesEveryCommandAndEachShowsItsUsageWhenGivenNothing) {
  const auto help = messagetest::Run(kVmsg, {"help"});
  ASSERT_EQ(help.exitCode, 0);
  QStringList named;
  // Picks command names from lines that begin "usage: vmsg NAME" or are indented "  vmsg NAME";
  // MultilineOption lets ^ match at every line start of the help text.
  static const QRegularExpression commandLine(QStringLiteral(R"(^(?:usage: | +)vmsg (\w+))"),
                                              QRegularExpression::MultilineOption);
  for (auto it = commandLine.globalMatch(help.out); it.hasNext();) named << it.next().captured(1);
  // QStringList equality compares element by element, so help must list these commands in exactly
  // this order, each once.
  EXPECT_EQ(named, (QStringList{"info", "check", "make", "extract", "frame", "play", "convert",
                                "jpeg", "export", "record", "recover"}));
  // Each command given with no arguments exits 2, prints nothing on stdout and shows its usage on
  // stderr, found by "vmsg NAME " with its trailing space.
  for (const QString& name : named) {
    SCOPED_TRACE(name.toStdString());
    const auto run = messagetest::Run(kVmsg, {name});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("vmsg " + name + " ")) << run.err.toStdString();
  }
  // An unknown command is named back as typed, with exit 2 like the other usage errors.
  const auto unknown = messagetest::Run(kVmsg, {"show"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.startsWith("vmsg: unknown command 'show'")) << unknown.err.toStdString();
}

// Two make failures reported by the assembling step with exit 1: a missing video gives the output
// path and its message and leaves no output file; a missing stub gives another message, matched as
// it stands.
TEST_F(MessageVmsgTool, MakeReportsTheAssemblersFailure) {
  const auto run = messagetest::Run(kVmsg, {"make", "--stub", kStub, "--video", path("none.dat"),
                                            "--size", "176x144", "-o", path("x.exe")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.trimmed(), "vmsg: " + path("x.exe") + ": Can't combine from recording result.");
  EXPECT_FALSE(QFile::exists(path("x.exe")));
  const auto noStub = messagetest::Run(
      kVmsg, {"make", "--stub", path("none.exe"), "--video", messagetest::DataFile("video.dat"),
              "--size", "176x144", "-o", path("x.exe")});
  EXPECT_EQ(noStub.exitCode, 1);
  EXPECT_TRUE(noStub.err.contains("Disk full. Cannot write to buffer."))
      << noStub.err.toStdString();
}

// Anything that is not a regular file, given where a command reads a file, is refused at once
// with one line: a device would be read for ever, a FIFO would block.
TEST_F(MessageVmsgTool, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  // The FIFO and the folder live in the temporary directory and vanish with it; /dev/zero is the
  // device case.
  const QString fifo = path("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkdir(path("folder")));
  const QString video = messagetest::DataFile("video.dat");
  const QString wav = messagetest::DataFile("sound.wav");
  // Each command with X where the bad input goes.
  const QList<QStringList> commands = {
      {"info", "X"},
      {"check", "X"},
      {"extract", "X", "--video", path("out.dat")},
      {"frame", "X", "0", "-o", path("out.bmp")},
      {"play", "X"},
      {"make", "--stub", "X", "--video", video, "--size", "176x144", "-o", path("out.exe")},
      {"make", "--stub", kStub, "--video", "X", "--size", "176x144", "-o", path("out.exe")},
      {"make", "--stub", kStub, "--video", video, "--sound", "X", "--size", "176x144", "-o",
       path("out.exe")},
      {"convert", "X", "-o", path("out.exe")},
      {"jpeg", "X", "-o", path("out.jpg")},
  };
  // Snapshot of the directory: after each run it must be the same, so no command may leave an
  // output or temporary file behind.
  const QStringList filesBefore = messagetest::FilesIn(dir_.path());
  for (const QString& bad : {QString("/dev/zero"), fifo, path("folder")}) {
    // args is a copy, so putting the bad input in place of X leaves commands intact for the next
    // bad input.
    for (QStringList args : commands) {
      // The anchored pattern replaces only an argument that is exactly X, never the x inside
      // 176x144.
      args.replaceInStrings(QRegularExpression("^X$"), bad);
      SCOPED_TRACE(args.join(' ').toStdString());
      // The 15 s bound turns a command that reads /dev/zero for ever or waits on the FIFO into a
      // failed ASSERT instead of a stuck test run.
      const auto run = messagetest::RunBounded(kVmsg, args, {.timeoutMs = 15000});
      ASSERT_FALSE(run.timedOut);
      EXPECT_FALSE(run.crashed);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains(bad + ": ")) << run.err.toStdString();
      // A folder gets its own wording; the device and the FIFO share "not a regular file".
      EXPECT_TRUE(run.err.contains(bad == path("folder") ? "is a folder, not a file"
                                                         : "not a regular file"))
          << run.err.toStdString();
      EXPECT_EQ(messagetest::FilesIn(dir_.path()), filesBefore);
    }
  }
}

// An output that names an input (under any name) is refused before anything is written, and
// the input stays as it was.
TEST_F(MessageVmsgTool, OutputThatIsAnInputIsRefused) {
  const QString avi = path("in.avi");
  // A one-second 176x144 AVI with MJPEG video and 16-bit mono PCM sound at 8000 Hz, as input for
  // convert; -nostdin keeps ffmpeg off the terminal.
  const auto ffmpeg = messagetest::Run(
      "ffmpeg", {"-nostdin", "-loglevel", "error", "-y",
                 "-f",       "lavfi",     "-i",    "testsrc2=size=176x144:rate=15:duration=1",
                 "-f",       "lavfi",     "-i",    "sine=frequency=440:sample_rate=8000:duration=1",
                 "-c:v",     "mjpeg",     "-q:v",  "4",
                 "-c:a",     "pcm_s16le", "-ac",   "1",
                 "-f",       "avi",       avi});
  ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err.toStdString();
  const QString bmp = path("in.bmp");
  // A BMP frame taken from the message, as input for jpeg.
  const auto frame = messagetest::Run(kVmsg, {"frame", message_, "0", "-o", bmp});
  ASSERT_EQ(frame.exitCode, 0) << frame.err.toStdString();
  const QString alias = path("alias.exe");
  // A symbolic link to the message: refusing it needs the tool to compare the files themselves,
  // not only the path strings.
  ASSERT_TRUE(QFile::link(message_, alias));
  const QString videoCopy = path("video.dat");
  // A copy of the video inside the temporary directory, so the make row can name it as both input
  // and output.
  ASSERT_TRUE(QFile::copy(messagetest::DataFile("video.dat"), videoCopy));

  struct Row {
    QStringList args;
    QString refused;  // the output named in the error
    QString input;    // the file that must stay as it was
    const char* reason;
  };
  // In the "both" row video and sound share one path; the sound output is refused as clashing with
  // the video output, while message_ only has to stay unchanged. The make row is refused with
  // make's own assembling message.
  const QList<Row> rows = {
      {{"extract", message_, "--video", message_}, message_, message_, "is also the input"},
      {{"extract", message_, "--video", path("v.dat"), "--sound", message_},
       message_,
       message_,
       "is also the input"},
      {{"extract", message_, "--video", alias}, alias, message_, "is also the input"},
      {{"extract", message_, "--video", path("both"), "--sound", path("both")},
       path("both"),
       message_,
       "is also the --video output"},
      {{"frame", message_, "0", "-o", message_}, message_, message_, "is also the input"},
      {{"frame", message_, "0", "-o", alias}, alias, message_, "is also the input"},
      {{"convert", avi, "-o", avi}, avi, avi, "is also the input"},
      {{"jpeg", bmp, "-o", bmp}, bmp, bmp, "is also the input"},
      {{"make", "--stub", kStub, "--video", videoCopy, "--size", "176x144", "-o", videoCopy},
       videoCopy,
       videoCopy,
       "Can't combine from recording result."},
  };
  const QStringList filesBefore = messagetest::FilesIn(dir_.path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.join(' ').toStdString());
    // The input is read before the run and compared after, so an output opened over the input
    // would show even if the error line were right.
    const Bytes before = messagetest::ReadBytes(row.input);
    ASSERT_FALSE(before.empty());
    const auto run = messagetest::RunBounded(kVmsg, row.args, {});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("vmsg")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(row.refused + ": ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(row.reason)) << run.err.toStdString();
    // Beside the input staying the same, the directory listing must too: no partial output and no
    // extra file.
    EXPECT_EQ(messagetest::ReadBytes(row.input), before);
    EXPECT_EQ(messagetest::FilesIn(dir_.path()), filesBefore);
  }
}

// Writes that fail part way (the file size limit stops them as a full disk would): the command
// fails, and each output is what it was before, absent or the old file, never a cut one nor the
// first of two.
TEST_F(MessageVmsgTool, FailedWritesLeaveNoOutput) {
  // A message with one picture and ten times the sound, so that its sound file is the larger
  // output and a limit can let the video through and stop the sound.
  const Bytes video = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
  // The first frame record alone; the first 32-bit word of the video is that record's length, used
  // here as its byte count.
  const Bytes oneRecord(video.begin(), video.begin() + messagetest::Get32(video, 0));
  ASSERT_TRUE(messagetest::WriteBytes(path("one.dat"), oneRecord));
  const Bytes wav = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
  // The first 48 bytes are the WAV header in this layout; the sound data after them is repeated
  // ten times.
  Bytes longWav(wav.begin(), wav.begin() + 48);
  for (int i = 0; i < 10; ++i) longWav.insert(longWav.end(), wav.begin() + 48, wav.end());
  // The RIFF size at byte 4 counts all bytes after the first 8, and the data size at byte 44 all
  // bytes after the 48-byte header; both must fit the longer file.
  messagetest::Put32(longWav, 4, static_cast<uint32_t>(longWav.size() - 8));
  messagetest::Put32(longWav, 44, static_cast<uint32_t>(longWav.size() - 48));
  ASSERT_TRUE(messagetest::WriteBytes(path("long.wav"), longWav));
  const QString small = path("small.exe");
  const auto made =
      messagetest::Run(kVmsg, {"make", "--stub", kStub, "--video", path("one.dat"), "--sound",
                               path("long.wav"), "--size", "176x144", "-o", small});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  // A limit 100 bytes below long.wav lets the one-record video through but stops an extracted
  // sound of that size; the ASSERT checks the video fits below it.
  const qint64 soundLimit = static_cast<qint64>(longWav.size()) - 100;
  ASSERT_LT(static_cast<qint64>(oneRecord.size()), soundLimit);

  const QString bmp = path("f.bmp");
  const QString v = path("v.dat");
  const QString s = path("s.wav");
  // 54 bytes of BMP headers plus 3 bytes per pixel: 54 + 176 × 144 × 3 = 76086, with no row
  // padding since 176 × 3 = 528 is a multiple of 4.
  constexpr qint64 kBmpBytes = 54 + 176 * 144 * 3;
  // Each row gives a command, the file size limit in bytes, the outputs to watch and the expected
  // exit code.
  struct Row {
    const char* name;
    QStringList args;
    qint64 limit;
    QStringList outputs;
    int exitCode;
  };
  // 65536 is below the 76086-byte frame, so its write fails; half the video size cuts the video;
  // soundLimit stops only the larger sound; soundLimit + 100 leaves room for both.
  const QList<Row> rows = {
      {"frame cut short", {"frame", message_, "0", "-o", bmp}, 65536, {bmp}, 1},
      {"frame with room", {"frame", message_, "0", "-o", bmp}, kBmpBytes, {bmp}, 0},
      {"video cut short",
       {"extract", message_, "--video", v},
       static_cast<qint64>(video.size()) / 2,
       {v},
       1},
      {"video whole, sound cut short",
       {"extract", small, "--video", v, "--sound", s},
       soundLimit,
       {v, s},
       1},
      {"both with room",
       {"extract", small, "--video", v, "--sound", s},
       soundLimit + 100,
       {v, s},
       0},
  };
  // Content planted in each output when a row runs over old files, so a failed run can be seen to
  // keep it.
  const QByteArray old = "the old file";
  for (const Row& row : rows) {
    // Each row runs twice: once with no outputs present, and once with the old content in each of
    // them.
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (existed ? ", over old files" : ", no old files"));
      for (const QString& output : row.outputs) {
        QFile::remove(output);
        if (existed) {
          ASSERT_TRUE(messagetest::WriteBytes(output, messagetest::Bytes(old.begin(), old.end())));
        }
      }
      // The listing is taken after the old files are planted, so it includes them.
      const QStringList filesBefore = messagetest::FilesIn(dir_.path());
      const auto run = messagetest::RunBounded(kVmsg, row.args, {.fileSizeLimit = row.limit});
      EXPECT_FALSE(run.timedOut);
      EXPECT_FALSE(run.crashed);
      EXPECT_EQ(run.exitCode, row.exitCode) << run.err.toStdString();
      // After a failure each output must be as it was, absent when there was none or still the old
      // content; the same listing rules out files the tool left behind.
      if (row.exitCode != 0) {
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("cannot write")) << run.err.toStdString();
        for (const QString& output : row.outputs) {
          EXPECT_EQ(QFile::exists(output), existed) << output.toStdString();
          if (existed) {
            EXPECT_EQ(messagetest::ReadBytes(output), messagetest::Bytes(old.begin(), old.end()));
          }
        }
        EXPECT_EQ(messagetest::FilesIn(dir_.path()), filesBefore);
      } else {
        // On success the first output's size is checked: the whole BMP for frame, or the
        // one-record video for extract, which is what the extract success row reads.
        EXPECT_EQ(QFileInfo(row.outputs.first()).size(),
                  row.args.first() == "frame" ? kBmpBytes : static_cast<qint64>(oneRecord.size()));
      }
    }
  }
}

}  // namespace
