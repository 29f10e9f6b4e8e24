// "vmsg record" killed at chosen points of a recording (SIGKILL through the kill hook: after a
// record, in the middle of one, while sealing, while assembling) for each kind of recording, and
// ended by SIGTERM: "vmsg recover" then makes a file that lasts at least up to a second less
// than the recording had run when it was killed, its pictures and sound agreeing, as read by
// vmsg check, ffprobe and soxi.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

#include "MessageTestFiles.h"
#include "messagefile/MessageCheck.h"
#include "platform/LittleEndian.h"
#include "support/ToolRun.h"
#include "workfiles/RecordingMarker.h"

namespace {

using corvana::test::runTool;
using corvana::test::ToolLimits;
using messagetest::PanelFile;

constexpr int kRate = 15;

struct Killed {
  QString work;                  // the working folder
  int64_t recordedAtKillMs = 0;  // how long the recording had run when it was killed
};

// Runs "vmsg record" into `work` with the kill hook armed; the recording must end by SIGKILL.
Killed RecordAndKill(const QString& work, const QString& output, const QString& killAt,
                     int seconds = 20) {
  Killed k{work, 0};
  ToolLimits limits;
  limits.timeoutMs = 120000;
  limits.environment = {"CORVANA_KILL_AT=" + killAt.toStdString()};
  const QDateTime began = QDateTime::currentDateTimeUtc();
  const auto run = runTool(PanelFile("vmsg"),
                           {"record", "--seconds", QString::number(seconds), "--rate",
                            QString::number(kRate), "--work", work, "-o", output},
                           limits);
  EXPECT_TRUE(run.crashed && !run.timedOut) << run.out << run.err;
  const QDateTime killed = began.addMSecs(run.elapsedMs);
  const auto marker = workfiles::ReadMarker(work);
  EXPECT_TRUE(marker.ok() && marker.value().has_value());
  if (marker.ok() && marker.value()) k.recordedAtKillMs = marker.value()->started.msecsTo(killed);
  return k;
}

corvana::test::ToolRun Recover(const QString& work, const QString& output,
                               const ToolLimits& limits = {}) {
  return runTool(PanelFile("vmsg"), {"recover", work, "-o", output}, limits);
}

double Probe(const QString& file, const char* stream, const char* entry) {
  const auto run = runTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                            "-show_entries", std::string("stream=") + entry, "-of", "csv=p=0",
                            file.toStdString()});
  EXPECT_TRUE(run.ok()) << run.err;
  return QString::fromStdString(run.out).trimmed().toDouble();
}

struct KillCase {
  const char* name;
  const char* extension;
  const char* killAt;
  int seconds;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class VmsgKilled : public testing::TestWithParam<KillCase> {};

TEST_P(VmsgKilled, RecoversEverythingUpToTheKill) {
  const KillCase& c = GetParam();
  QTemporaryDir dir;
  const QString work = dir.filePath(QStringLiteral("work"));
  const QString never = dir.filePath(QStringLiteral("never.") + c.extension);
  const Killed killed = RecordAndKill(work, never, QString::fromLatin1(c.killAt), c.seconds);
  EXPECT_FALSE(QFile::exists(never));
  const QString out = dir.filePath(QStringLiteral("recovered.") + c.extension);
  const auto recovered = Recover(work, out);
  ASSERT_TRUE(recovered.ok()) << recovered.out << recovered.err;
  const double atLeastSeconds = static_cast<double>(killed.recordedAtKillMs - 1000) / 1000.0;
  const QString extension = QString::fromLatin1(c.extension);
  if (extension == QLatin1String("exe")) {
    const auto check = runTool(PanelFile("vmsg"), {"check", out});
    ASSERT_TRUE(check.ok()) << check.err;
    const auto summary = messagefile::CheckMessage(messagetest::ReadBytes(out));
    ASSERT_TRUE(summary.ok());
    const double pictures = summary->lastFrameMs / 1000.0;
    const double sound = summary->audioBytes / 65.0 * 320.0 / 11025.0;
    EXPECT_GE(pictures, atLeastSeconds);
    EXPECT_NEAR(sound, pictures, 1.0);
  } else if (extension == QLatin1String("avi")) {
    const double read = Probe(out, "v:0", "nb_read_frames");
    EXPECT_EQ(read, Probe(out, "v:0", "nb_frames"));  // the header tells every picture
    const double pictures = read / kRate;
    // Every sound sample, decoded by ffmpeg: 16-bit mono at 11025 per second.
    const auto samples = runTool({"ffmpeg", "-v", "error", "-i", out.toStdString(), "-map", "0:a",
                                  "-f", "s16le", "-ac", "1", "-ar", "11025", "-"});
    ASSERT_TRUE(samples.ok()) << samples.err;
    const double sound = static_cast<double>(samples.out.size()) / 2.0 / 11025.0;
    EXPECT_GE(pictures, atLeastSeconds);
    EXPECT_NEAR(sound, pictures, 1.0);
  } else {
    const auto soxi = runTool({"soxi", "-D", out.toStdString()});
    ASSERT_TRUE(soxi.ok()) << soxi.err;
    EXPECT_GE(std::stod(soxi.out), atLeastSeconds);
  }
  // Recovered once; the next start finds nothing to offer.
  const auto again = Recover(work, dir.filePath(QStringLiteral("again.") + c.extension));
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("no unsaved recording"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, VmsgKilled,
    testing::Values(KillCase{"MessageAfterRecord", "exe", "after:ovAviFile.dat:30", 20},
                    KillCase{"MessageInARecord", "exe", "mid:ovAviFile.dat:30", 20},
                    KillCase{"MessageAssembling", "exe", "assemble", 2},
                    KillCase{"AviAfterChunk", "avi", "after:ovAVIFile.avi:60", 20},
                    KillCase{"AviInAChunk", "avi", "mid:ovAVIFile.avi:60", 20},
                    KillCase{"AviAssembling", "avi", "assemble", 2},
                    KillCase{"SoundAfterBlock", "wav", "after:ovAudio.wav:10", 20},
                    KillCase{"SoundInABlock", "wav", "mid:ovAudio.wav:10", 20},
                    KillCase{"SoundAssembling", "wav", "assemble", 2}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST(VmsgRecover, AKillWhileSealingLeavesFilesTheNextRecoveryStillMakesWhole) {
  QTemporaryDir dir;
  const QString work = dir.filePath(QStringLiteral("work"));
  RecordAndKill(work, dir.filePath(QStringLiteral("never.exe")),
                QStringLiteral("mid:ovAviFile.dat:20"));
  ToolLimits killAtSeal;
  killAtSeal.environment = {"CORVANA_KILL_AT=seal"};
  const QString out = dir.filePath(QStringLiteral("out.exe"));
  const auto sealing = Recover(work, out, killAtSeal);
  EXPECT_TRUE(sealing.crashed);
  EXPECT_FALSE(QFile::exists(out));
  const auto recovered = Recover(work, out);
  ASSERT_TRUE(recovered.ok()) << recovered.err;
  const auto summary = messagefile::CheckMessage(messagetest::ReadBytes(out));
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary->frameCount, 19u);
}

TEST(VmsgRecover, SigtermWhileRecordingSealsTheFilesAndEnds) {
  QTemporaryDir dir;
  const QString work = dir.filePath(QStringLiteral("work"));
  QProcess vmsg;
  vmsg.start(PanelFile("vmsg"), {"record", "--seconds", "60", "--rate", QString::number(kRate),
                                 "--work", work, "-o", dir.filePath(QStringLiteral("never.exe"))});
  ASSERT_TRUE(vmsg.waitForStarted());
  // A kill test must let the recording run: until a second of pictures is on the disk.
  const QString video = QDir(work).filePath(workfiles::kMessageVideoFile);
  const QString sound = QDir(work).filePath(workfiles::kMessageSoundFile);
  QElapsedTimer waited;
  waited.start();
  while (QFile(video).size() < 2000 || waited.elapsed() < 1500) {
    ASSERT_LT(waited.elapsed(), 60000) << "the recording did not start";
    QThread::msleep(50);
  }
  QElapsedTimer sealing;
  sealing.start();
  ::kill(static_cast<pid_t>(vmsg.processId()), SIGTERM);
  ASSERT_TRUE(vmsg.waitForFinished(10000));
  const qint64 endedAfter = sealing.elapsed();
  EXPECT_EQ(vmsg.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(vmsg.exitCode(), 128 + SIGTERM);
  // Well under a second, though the process ends on a loaded machine.
  EXPECT_LT(endedAfter, 1000);
  const auto marker = workfiles::ReadMarker(work);
  ASSERT_TRUE(marker.ok() && marker.value().has_value());
  EXPECT_EQ(marker.value()->state, workfiles::RecordingState::Sealed);
  // The sound file's header already tells its length.
  const messagetest::Bytes wav = messagetest::ReadBytes(sound);
  ASSERT_GE(wav.size(), 48u);
  EXPECT_EQ(platform::GetLe32(wav.data() + 44), wav.size() - 48);
  const QString out = dir.filePath(QStringLiteral("out.exe"));
  const auto recovered = Recover(work, out);
  ASSERT_TRUE(recovered.ok()) << recovered.err;
  EXPECT_TRUE(runTool(PanelFile("vmsg"), {"check", out}).ok());
}

}  // namespace
