/*
 * Test helpers for the older player. A global environment gives the run a private window registry.
 * FakeWavePlayer registers a window under the wave player's title, records whatever it is sent,
 * and posts reports back to the report window the player named. OldPlayRig builds a player on a
 * manual clock in a folder whose _wp.exe only sleeps, and steps time one millisecond at a time,
 * delivering posted messages once the play thread is quiet. SplitPictures, FfmpegDecode and Psnr
 * cut an H.263 stream into pictures, decode them with ffmpeg and score the results.
 */
#include "OldPlayerTestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "support/ToolRun.h"
#include "support/WindowMessages.h"
#include "wp/WavePlayerProtocol.h"

namespace player {
namespace {

// Registered during static initialisation; gtest owns the environment and sets it up before the
// first test.
[[maybe_unused]] testing::Environment* const registry =
    testing::AddGlobalTestEnvironment(new corvana::test::PrivateWindowRegistry);

}  // namespace

FakeWavePlayer::FakeWavePlayer() {
  window.setFallback([this](platform::Message& m) { received.push_back(m); });
  window.onCopyData([this](const platform::CopyData& data) {
    copies.push_back(data);
    // Copy-data is also logged in received, as WM_COPYDATA with its dwData as wParam, so Ids keeps
    // it in order among plain messages; returning 1 tells the sender it was handled.
    received.push_back(platform::Message{platform::WM_COPYDATA, data.dwData, 0, 0});
    return intptr_t{1};
  });
  const platform::Status registered = platform::RegisterWindow(
      &window, QStringLiteral("TWavePlayer"), QString::fromLatin1(wp::kWindowTitle));
  // A failed registration fails the test, but construction still finishes.
  if (!registered) ADD_FAILURE() << registered.error().toStdString();
}

FakeWavePlayer::~FakeWavePlayer() { Unregister(); }

void FakeWavePlayer::Unregister() { platform::UnregisterWindow(&window); }

platform::RemoteWindow FakeWavePlayer::Reports() const {
  // Searches newest first, so a later report window replaces an earlier one; an empty window means
  // none was given.
  for (auto it = received.rbegin(); it != received.rend(); ++it) {
    if (it->msg == wp::kReportWindow) return platform::WindowFromHandleValue(it->wParam);
  }
  return {};
}

void FakeWavePlayer::Report(uint32_t message, uintptr_t wParam) const {
  const platform::RemoteWindow reports = Reports();
  EXPECT_FALSE(reports.isNull()) << "no report window was given";
  platform::PostMessage(reports, message, wParam, 0);
  // Flushing Qt events and then platform messages means the player has handled the report before
  // Report returns.
  QCoreApplication::sendPostedEvents();
  platform::ProcessPostedMessages();
}

std::vector<uint32_t> FakeWavePlayer::Ids() const {
  std::vector<uint32_t> ids;
  for (const auto& m : received) ids.push_back(m.msg);
  return ids;
}

void TakeStandInAsStartedWavePlayer(MyPlayer& player, const FakeWavePlayer& fake) {
  const platform::MessageWindow* window = &fake.window;
  player.WavePlayerWindowOf = [window](pid_t pid) -> platform::RemoteWindow {
    // Only for the program Init started, and only while the stand-in is registered.
    if (pid != _m_pi.dwProcessId) return {};
    const uintptr_t value =
        platform::WindowHandleValue(const_cast<platform::MessageWindow*>(window));
    return value ? platform::WindowFromHandleValue(value) : platform::RemoteWindow();
  };
}

ProgramFolder::ProgramFolder(bool sleeper) {
  if (!sleeper) return;
  QFile script(dir_.filePath(QString::fromLatin1(wp::kProgramName)));
  // QFile::write returns -1 on failure, which the check catches.
  if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 60\n") < 0) {
    ADD_FAILURE() << "cannot write the sleeping _wp.exe";
    return;
  }
  script.close();
  // Owner-only permissions, including execute, so the player can start the script.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Signal 0 checks for the process without sending anything; EPERM still means it exists, so only
// ESRCH counts as gone, and an unreaped child still exists.
bool ProcessExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

OldPlayRig::OldPlayRig(bool withWavePlayerWindow) {
  if (withWavePlayerWindow) fake.emplace();
  player = std::make_unique<MyPlayer>(nullptr, clock, folder.path());
  // The lookup must be in place before Load calls Init, which searches for the started program's
  // window.
  if (fake) TakeStandInAsStartedWavePlayer(*player, *fake);
  player->resize(176, 144);
  player->OnPlayEnd = [this](QObject*) {
    ++playEnds;
    // Any end raised off the GUI thread clears the flag for good; nothing sets it back to true.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) endsOnUiThread = false;
  };
}

OldPlayRig::~OldPlayRig() {
  player.reset();
  QCoreApplication::sendPostedEvents();
}

bool OldPlayRig::Load(const MessageParts& parts) {
  player->SetFormat(176, 144);
  if (player->AnalysisFile(BuildMessage(parts), kHeaderOffset) != 1) return false;
  return player->Init(player.get()) == 0;
}

void OldPlayRig::Deliver() {
  // Waits at most 20 s for the play thread to go quiet; on timeout it delivers anyway.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!MyPlayerProbe::Quiet(*player) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  QCoreApplication::sendPostedEvents();
  platform::ProcessPostedMessages();
}

void OldPlayRig::Step(uint32_t ms) {
  for (uint32_t i = 0; i < ms; ++i) {
    clock.advance(1);
    Deliver();
  }
}

uint32_t OldPlayRig::StepUntil(const std::function<bool()>& done, uint32_t limitMs) {
  uint32_t stepped = 0;
  // done is checked before each step, so it returns the number of steps taken: 3 if done first
  // holds after three, and limitMs if it never holds.
  while (!done() && stepped < limitMs) {
    Step(1);
    ++stepped;
  }
  return stepped;
}

std::vector<Bytes> SplitPictures(const Bytes& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < stream.size(); ++i) {
    // A byte-aligned picture start code is 0x00 0x00 followed by a byte whose top six bits are
    // 100000, which the 0xFC mask keeps; bytes before the first start code are dropped.
    if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  }
  std::vector<Bytes> pictures;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
    pictures.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                          stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return pictures;
}

std::vector<QImage> FfmpegDecode(const std::vector<Bytes>& pictures, int width, int height) {
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("pictures.h263"));
  QFile file(input);
  if (!file.open(QIODevice::WriteOnly)) return {};
  for (const Bytes& picture : pictures)
    file.write(reinterpret_cast<const char*>(picture.data()), static_cast<qint64>(picture.size()));
  file.close();
  const corvana::test::ToolRun ffmpeg = corvana::test::runTool(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
       QStringLiteral("-f"), QStringLiteral("h263"), QStringLiteral("-i"), input,
       QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
       QStringLiteral("rgb24"), QStringLiteral("-")});
  // A temp-file or ffmpeg failure gives an empty vector.
  if (!ffmpeg.ok()) return {};
  const QByteArray raw = QByteArray::fromStdString(ffmpeg.out);
  const qsizetype frameBytes = static_cast<qsizetype>(width) * height * 3;
  std::vector<QImage> frames;
  // A trailing partial frame is ignored; a 176x144 frame is 76032 bytes.
  for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
    QImage frame(reinterpret_cast<const uchar*>(raw.constData() + at), width, height, width * 3,
                 QImage::Format_RGB888);
    // The copy is needed because this QImage only wraps raw's buffer, which ends with the
    // function.
    frames.push_back(frame.copy());
  }
  return frames;
}

double Psnr(const QImage& image, const QRect& part, const QImage& reference) {
  const QImage a = image.copy(part).convertToFormat(QImage::Format_RGB888);
  const QImage b = reference.convertToFormat(QImage::Format_RGB888);
  // Mismatched sizes or an empty part score 0.
  if (a.size() != b.size() || a.isNull()) return 0;
  double squared = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int x = 0; x < a.width() * 3; ++x) {
      const double d = static_cast<double>(pa[x]) - pb[x];
      squared += d * d;
    }
  }
  const double mse = squared / (static_cast<double>(a.width()) * a.height() * 3);
  // Identical images get 99 instead of infinity; an MSE of 6.5025 gives 10*log10(10000) = 40 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}
}  // namespace player
