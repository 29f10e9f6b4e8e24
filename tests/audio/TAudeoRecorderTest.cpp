/*
 * Tests TAudeoRecorder against the real olvvmad recorder library, wrapped so that each call is
 * logged, with a virtual sound card on a manual clock so that the recorded length follows
 * simulated time rather than real time. Each test gets a fresh card and temporary folder. The
 * tests cover the open and close bookkeeping, how RecorderCallBack reports turn into OnCurrentSize
 * and OnError calls, how reports from other threads are queued to the recorder's thread, and what
 * the file holds after Close or destruction.
 */
#include "audio/arecoder/TAudeoRecorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/QtTestApplication.h"
#include "olvvmad/OlvVmad.h"
#include "platform/LittleEndian.h"
#include "platform/ManualClock.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace audio {
namespace {

// The real recorder library, with every call written down.
class CountingLibrary : public outside::RecorderLibrary {
 public:
  // Each override logs its call and then forwards it unchanged, so the tests can check both the
  // order of library calls and the real effect.
  void WavRecorderSetInstance(unsigned long recorder) override {
    calls.push_back("instance");
    outside::olvvmadLibrary().WavRecorderSetInstance(recorder);
  }
  uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b) override {
    // The logged entry is the name followed by both numbers, so an empty name logs as "open  0
    // 520" with two spaces.
    calls.push_back("open " + std::string(name) + " " + std::to_string(a) + " " +
                    std::to_string(b));
    return outside::olvvmadLibrary().WavRecorderOpen(name, a, b);
  }
  uint32_t WavRecorderStart() override {
    calls.push_back("start");
    return outside::olvvmadLibrary().WavRecorderStart();
  }
  uint32_t WavRecorderClose() override {
    calls.push_back("close");
    return outside::olvvmadLibrary().WavRecorderClose();
  }
  std::vector<std::string> calls;
};

// Reads the 32-bit little-endian value at offset 44, the length field the tests compare with the
// reported sizes. It returns 0xFFFFFFFF when the file cannot be read or is shorter than 48 bytes,
// a value no test expects.
uint32_t dataLength(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0xFFFFFFFF;
  const QByteArray b = f.readAll();
  if (b.size() < 48) return 0xFFFFFFFF;
  return platform::GetLe32(reinterpret_cast<const uint8_t*>(b.constData() + 44));
}

// The virtual card may take a moment of real time to act on a stream that was just started;
// this waits (at most ten seconds, as a safety net) until the file holds `bytes` bytes.
bool waitForFileSize(const QString& path, qint64 bytes) {
  // A steady clock keeps changes to the wall clock from stretching or cutting the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (QFileInfo(path).size() >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class TAudeoRecorderTest : public ::testing::Test {
 protected:
  // The application object must exist before recorders queue reports to it, and the card is
  // installed before any recorder opens.
  void SetUp() override {
    corvana::test::qtApp();
    ASSERT_TRUE(dir.isValid());
    waveio::setSoundCard(&card);
  }
  void TearDown() override {
    // Closes any recording still open in the library before the card is removed, so a test that
    // failed midway does not block the next Open.
    WavRecorderClose();
    waveio::setSoundCard(nullptr);
  }
  // Advances the manual clock in 50 ms steps and lets the card act after each one; run(2000) is 40
  // steps. A failed settle only ends this helper, not the test.
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 50) {
      clock.advance(50);
      ASSERT_TRUE(card.settle());
    }
  }

  QTemporaryDir dir;
  platform::ManualClock clock;
  waveio::VirtualSoundCard card{clock};
  CountingLibrary library;
};

// Close on a recorder that never opened returns false and does not reach the library.
TEST_F(TAudeoRecorderTest, CloseWithoutOpenMakesNoLibraryCall) {
  TAudeoRecorder recorder(nullptr, library);
  EXPECT_FALSE(recorder.Opened());
  EXPECT_FALSE(recorder.Close());
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(TAudeoRecorderTest, FailedOpenLeavesItClosed) {
  TAudeoRecorder recorder(nullptr, library);
  // An empty name fails in the library, yet both the instance and the open calls were made.
  EXPECT_FALSE(recorder.Open("", 0, 520));
  EXPECT_FALSE(recorder.Opened());
  EXPECT_EQ(library.calls, (std::vector<std::string>{"instance", "open  0 520"}));
  EXPECT_FALSE(recorder.Close());
  // After a failed Open, Close adds no library call.
  EXPECT_EQ(library.calls.size(), 2u);
}

TEST_F(TAudeoRecorderTest, SecondOpenKeepsTheOpenRecording) {
  TAudeoRecorder recorder(nullptr, library);
  ASSERT_TRUE(recorder.Open(dir.filePath("first.wav"), 0, 520));
  const size_t calls = library.calls.size();
  // A second Open is refused before any library call, and the first file keeps recording.
  EXPECT_FALSE(recorder.Open(dir.filePath("second.wav"), 0, 520));
  EXPECT_EQ(library.calls.size(), calls);
  EXPECT_TRUE(recorder.Opened());
  EXPECT_TRUE(recorder.Close());
  EXPECT_EQ(library.calls.back(), "close");
  EXPECT_TRUE(QFile::exists(dir.filePath("first.wav")));
  EXPECT_FALSE(QFile::exists(dir.filePath("second.wav")));
}

TEST_F(TAudeoRecorderTest, ReportsBecomeEventsByKind) {
  // A recorder built without a library still receives reports, because RecorderCallBack finds it
  // through the instance value alone.
  TAudeoRecorder recorder;
  std::vector<uint32_t> sizes;
  int errors = 0;
  // The recorder's address is the instance value that the reports carry.
  const auto self = reinterpret_cast<unsigned long>(&recorder);
  // Unassigned events: reports are simply dropped.
  RecorderCallBack(1, self, 10, 0);
  RecorderCallBack(2, self, 10, 1);

  recorder.OnCurrentSize = [&](QObject* sender, uint32_t size) {
    EXPECT_EQ(sender, &recorder);
    sizes.push_back(size);
  };
  recorder.OnError = [&](QObject* sender) {
    EXPECT_EQ(sender, &recorder);
    ++errors;
  };
  const struct {
    unsigned kind;
    unsigned long size, flag;
    size_t sizesAfter;
    int errorsAfter;
  } cases[] = {
      {1, 0, 0, 1, 0},    // progress, even of 0 bytes
      {1, 520, 7, 2, 0},  // progress ignores the flag
      {2, 520, 0, 2, 0},  // failure kind with flag 0: nothing
      {2, 520, 1, 2, 1},  // failure
      {0, 1, 1, 2, 1},    // unknown kinds: nothing
      {3, 1, 1, 2, 1},
  };
  // Kind 1 always reports the size, while kind 2 counts as an error only with a nonzero flag; each
  // row checks the running totals.
  for (const auto& c : cases) {
    RecorderCallBack(c.kind, self, c.size, c.flag);
    EXPECT_EQ(sizes.size(), c.sizesAfter) << c.kind << "/" << c.flag;
    EXPECT_EQ(errors, c.errorsAfter) << c.kind << "/" << c.flag;
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{0, 520}));
  // An instance of 0 names no recorder, so nothing is called.
  RecorderCallBack(1, 0, 5, 0);  // no recorder: nothing
}

TEST_F(TAudeoRecorderTest, ReportsFromAnotherThreadArriveOnTheOwnThread) {
  TAudeoRecorder recorder;
  std::vector<QThread*> threads;
  recorder.OnCurrentSize = [&](QObject*, uint32_t) { threads.push_back(QThread::currentThread()); };
  recorder.OnError = [&](QObject*) { threads.push_back(QThread::currentThread()); };
  // The reports come from a plain std::thread, which stands for the library's own thread.
  std::thread library([&] {
    RecorderCallBack(1, reinterpret_cast<unsigned long>(&recorder), 65, 0);
    RecorderCallBack(2, reinterpret_cast<unsigned long>(&recorder), 65, 1);
  });
  library.join();
  EXPECT_TRUE(threads.empty());  // queued, not run on the library's thread
  // Delivering the queued MetaCall events runs both handlers here, on the test's thread.
  QCoreApplication::sendPostedEvents(&recorder, QEvent::MetaCall);
  EXPECT_EQ(threads, (std::vector<QThread*>{QThread::currentThread(), QThread::currentThread()}));
}

TEST_F(TAudeoRecorderTest, RecordingReachesTheEventsAndCloseCompletesTheFile) {
  const QString file = dir.filePath("ovAudio.wav");
  TAudeoRecorder recorder(nullptr, library);
  std::vector<uint32_t> sizes;
  bool onOwnThread = true;
  recorder.OnCurrentSize = [&](QObject*, uint32_t size) {
    onOwnThread = onOwnThread && QThread::currentThread() == recorder.thread();
    sizes.push_back(size);
  };
  ASSERT_TRUE(recorder.Open(file, 0, 520));
  EXPECT_TRUE(recorder.Opened());
  ASSERT_TRUE(recorder.Start());
  run(2000);
  // A 48-byte header plus eight reports of 520 bytes each.
  EXPECT_TRUE(waitForFileSize(file, 48 + 8 * 520));
  EXPECT_TRUE(recorder.Close());  // no event loop ran: Close hands the reports over
  EXPECT_FALSE(recorder.Opened());
  EXPECT_TRUE(onOwnThread);
  // 2 s gives 22050 samples; eight buffers take 20480, and the ninth is not yet full, so it is not
  // reported.
  ASSERT_EQ(sizes.size(), 8u);  // 2 s at 11025 samples/s: 8 whole buffers of 2560 samples
  // The sizes grow by 520 each time: 520, 1040, and so on up to 4160.
  for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], 520u * (i + 1));
  EXPECT_EQ(dataLength(file), sizes.back());
  EXPECT_EQ(QFile(file).size(), 48 + sizes.back());
  EXPECT_EQ(library.calls.back(), "close");
  // A second Close returns false and adds no library call, as the single "close" entry shows.
  EXPECT_FALSE(recorder.Close());
  EXPECT_EQ(library.calls.back(), "close");
  EXPECT_EQ(std::count(library.calls.begin(), library.calls.end(), "close"), 1);
}

TEST_F(TAudeoRecorderTest, DestructionClosesAnOpenRecording) {
  const QString file = dir.filePath("gone.wav");
  {
    TAudeoRecorder recorder(nullptr, library);
    recorder.OnCurrentSize = [](QObject*, uint32_t) {};
    ASSERT_TRUE(recorder.Open(file, 0, 520));
    ASSERT_TRUE(recorder.Start());
    run(1000);
    EXPECT_TRUE(waitForFileSize(file, 48 + 4 * 520));
  }
  EXPECT_EQ(library.calls.back(), "close");
  // 1 s gives 11025 samples, enough for four whole buffers of 2560, so the file holds 4 × 520
  // bytes.
  EXPECT_EQ(dataLength(file), 4u * 520);
  // Reports queued for the destroyed recorder are gone with it.
  QCoreApplication::sendPostedEvents();
  // The library is free for the next recording.
  TAudeoRecorder next(nullptr, library);
  // Destruction closed the library, so a new recorder can open at once.
  EXPECT_TRUE(next.Open(dir.filePath("next.wav"), 0, 520));
  EXPECT_TRUE(next.Close());
}

}  // namespace
}  // namespace audio
