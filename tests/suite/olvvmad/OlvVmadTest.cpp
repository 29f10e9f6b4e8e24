#include "olvvmad/OlvVmad.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstring>
#include <utility>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "olvvmad/WavRecorder.h"
#include "platform/LittleEndian.h"
#include "platform/ManualClock.h"
#include "support/ToolRun.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace {

struct Report {
  unsigned int kind;
  unsigned long recorder, size, flag;
};

std::mutex reportsMutex;
std::vector<Report> reports;

std::vector<Report> takeReports() {
  std::lock_guard lock(reportsMutex);
  return std::exchange(reports, {});
}

// The virtual card may take a moment of real time to act on a stream that was just started;
// this waits (at most ten seconds, as a safety net) until `count` reports have come.
bool waitForReports(size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(reportsMutex);
      if (reports.size() >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

// This test program's own callback, as the panel provides one.
void RecorderCallBack(unsigned int kind, unsigned long recorder, unsigned long size,
                      unsigned long flag) {
  std::lock_guard lock(reportsMutex);
  reports.push_back({kind, recorder, size, flag});
}

namespace {

uint32_t le32(const QByteArray& bytes, int at) {
  return platform::GetLe32(reinterpret_cast<const uint8_t*>(bytes.constData() + at));
}

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "olvvmad_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

class WavRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir.isValid());
    waveio::setSoundCard(&card);
    card.setInputTone(1000.0, 8000);
    takeReports();
  }
  void TearDown() override {
    WavRecorderClose();
    waveio::setSoundCard(nullptr);
  }

  // Lets `ms` of sound time pass on the virtual card, in steps of 50 ms.
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 50) {
      clock.advance(50);
      ASSERT_TRUE(card.settle());
    }
  }

  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
  platform::ManualClock clock;
  waveio::VirtualSoundCard card{clock};
};

TEST_F(WavRecorderTest, TenSecondsOfToneDecodeBackWithSox) {
  const std::string file = path("tone.wav");
  WavRecorderSetInstance(0x5eed);
  ASSERT_NE(WavRecorderOpen(file.c_str(), 0, 520), 0u);
  ASSERT_NE(WavRecorderStart(), 0u);
  run(10000);
  // Ten seconds at 11025 samples/s make 43 whole buffers of 2560 samples.
  EXPECT_TRUE(waitForReports(43));
  ASSERT_NE(WavRecorderClose(), 0u);

  // One report per 520-byte buffer, growing by 520, all for our instance.
  const std::vector<Report> got = takeReports();
  ASSERT_FALSE(got.empty());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, olvvmad::kRecorderProgress);
    EXPECT_EQ(got[i].recorder, 0x5eedu);
    EXPECT_EQ(got[i].size, 520u * (i + 1));
    EXPECT_EQ(got[i].flag, 0u);
  }
  EXPECT_EQ(got.size(), 43u);

  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 48);
  EXPECT_EQ(bytes.left(4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), static_cast<uint32_t>(bytes.size() - 8));
  EXPECT_EQ(bytes.mid(40, 4), "data");
  EXPECT_EQ(le32(bytes, 44), got.back().size);
  EXPECT_EQ(static_cast<uint32_t>(bytes.size()), 48 + got.back().size);

  // sox reads the header as GSM at 11025 Hz and decodes the tone.
  const corvana::test::ToolRun info = corvana::test::runTool({"soxi", "-r", file});
  EXPECT_EQ(info.outText().trimmed(), "11025");
  const QString raw = dir.filePath("tone.raw");
  const corvana::test::ToolRun sox =
      corvana::test::runTool({"sox", file, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c",
                              "1", "-L", raw.toStdString()});
  ASSERT_EQ(sox.exitCode, 0) << sox.err;
  QFile pcm(raw);
  ASSERT_TRUE(pcm.open(QIODevice::ReadOnly));
  const QByteArray data = pcm.readAll();
  std::vector<int16_t> samples(static_cast<size_t>(data.size()) / 2);
  std::memcpy(samples.data(), data.constData(), samples.size() * 2);
  EXPECT_EQ(samples.size(), got.size() * 2560);

  // Frequency from the rising zero crossings and level from the RMS over the middle eight
  // seconds (the codec needs a few blocks to settle).
  const size_t from = 11025, to = 9 * 11025;
  ASSERT_GT(samples.size(), to);
  int crossings = 0;
  double energy = 0;
  for (size_t i = from; i < to; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    energy += double(samples[i]) * samples[i];
  }
  const double seconds = double(to - from) / 11025.0;
  EXPECT_NEAR(crossings / seconds, 1000.0, 10.0);
  const double rms = std::sqrt(energy / double(to - from));
  EXPECT_NEAR(rms, 8000.0 / std::sqrt(2.0), 8000.0 * 0.15);
}

TEST_F(WavRecorderTest, OpenRefusals) {
  const std::string file = path("a.wav");
  const std::string missingDir = path("no/such/dir.wav");
  EXPECT_EQ(WavRecorderOpen("", 0, 520), 0u);
  EXPECT_EQ(WavRecorderOpen(nullptr, 0, 520), 0u);
  EXPECT_EQ(WavRecorderOpen(missingDir.c_str(), 0, 520), 0u);
  // No such input device: nothing is created.
  const std::string noDevice = path("nodevice.wav");
  EXPECT_EQ(WavRecorderOpen(noDevice.c_str(), 3, 520), 0u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(noDevice)));

  ASSERT_NE(WavRecorderOpen(file.c_str(), 0, 520), 0u);
  EXPECT_EQ(WavRecorderOpen(path("b.wav").c_str(), 0, 520), 0u);  // one at a time
  EXPECT_NE(WavRecorderClose(), 0u);
  EXPECT_EQ(WavRecorderClose(), 0u);
  EXPECT_EQ(WavRecorderStart(), 0u);
  EXPECT_TRUE(takeReports().empty());

  // Opened and closed without starting: a valid empty GSM WAV.
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_EQ(bytes.size(), 48);
  EXPECT_EQ(le32(bytes, 44), 0u);
  EXPECT_EQ(bytes[20], 0x31);
}

TEST_F(WavRecorderTest, BufferSizesAreWholeBlocks) {
  const struct {
    unsigned long requested;
    uint32_t used;
  } cases[] = {{520, 520}, {0, 520}, {1, 65}, {65, 65}, {200, 195}, {1000000, 65000}};
  for (const auto& c : cases) {
    EXPECT_EQ(olvvmad::WavRecorder::bufferBytesFor(c.requested), c.used) << c.requested;
  }
  // A recording in 130-byte buffers reports twice as often as one in 260-byte buffers.
  ASSERT_NE(WavRecorderOpen(path("small.wav").c_str(), 0, 130), 0u);
  ASSERT_NE(WavRecorderStart(), 0u);
  run(1000);
  EXPECT_TRUE(waitForReports(17));  // 11025 / 640 whole buffers
  ASSERT_NE(WavRecorderClose(), 0u);
  const std::vector<Report> got = takeReports();
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got.back().size, 17u * 130);
}

TEST_F(WavRecorderTest, FullDiskReportsAnErrorAndKeepsWhatWasWritten) {
  // The file may not grow past 48 + 4 x 520 + 100 bytes.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 48 + 4 * 520 + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  const std::string file = path("full.wav");
  WavRecorderSetInstance(7);
  ASSERT_NE(WavRecorderOpen(file.c_str(), 0, 520), 0u);
  ASSERT_NE(WavRecorderStart(), 0u);
  run(3000);
  EXPECT_TRUE(waitForReports(5));
  EXPECT_EQ(WavRecorderClose(), 0u);  // the recording did not complete
  setrlimit(RLIMIT_FSIZE, &old);

  const std::vector<Report> got = takeReports();
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i].kind, olvvmad::kRecorderProgress);
  EXPECT_EQ(got[4].kind, olvvmad::kRecorderError);
  EXPECT_EQ(got[4].flag, olvvmad::kWriteFailed);
  EXPECT_EQ(got[4].recorder, 7u);
  EXPECT_EQ(got[4].size, 4u * 520);

  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(le32(bytes, 44), 4u * 520);  // the header covers the whole blocks only
}

}  // namespace
