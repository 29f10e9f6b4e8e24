// bench_sound_lateness [SECONDS] [ROUNDS]: how late the pictures of a message with sound come
// behind the sound position each player is told, for the older player (MyPlayer with the real
// wave player program, told by its block reports) and the message player (VMPlayer, told by
// its own wave-out buffers coming back), both on the built-in sound card, on the same
// 640x480 message of SECONDS (60) made by ffmpeg and sox; ROUNDS (2) alternating playbacks
// of each.
//
// For picture k of presentation time T: due = the moment the player received the first report
// of a sound position >= T; shown = the first repaint of the picture surface after which the
// player's current picture is k or later (a skipped picture counts as shown with the one that
// replaced it). Lateness = shown - due, on the wall clock. Both moments are seen from outside
// the player: the reports by an event filter on its report window, the repaints on its picture
// surface. Prints p50, p99 and the largest lateness of each player side by side.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "BenchMessage.h"
#include "messagefile/MessageReader.h"
#include "platform/DrawDibCanvas.h"
#include "platform/MessageEvent.h"
#include "player/old/MyPlayer.h"
#include "player/vmPlayer.h"
#include "waveio/WaveOut.h"
#include "wp/WavePlayerProtocol.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What one playback was told and what it showed, on the wall clock (ms).
class PlaybackWatch : public QObject {
 public:
  struct Report {
    double at;
    double positionMs;  // the sound position the report tells
  };
  struct Repaint {
    double at;
    int picture;  // the player's current picture then
  };

  PlaybackWatch(QObject* reportWindow, uint32_t reportId,
                std::function<double(const platform::Message&)> position, QWidget* screen,
                std::function<int()> picture)
      : reportWindow_(reportWindow),
        reportId_(reportId),
        position_(std::move(position)),
        screen_(screen),
        picture_(std::move(picture)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~PlaybackWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == reportWindow_) {
      const platform::Message* message = platform::MessageOf(event);
      if (message && message->msg == reportId_) reports.push_back({NowMs(), position_(*message)});
    } else if (event->type() == QEvent::Paint && target->parent() == screen_ &&
               qobject_cast<platform::DrawDibCanvas*>(target)) {
      repaints.push_back({NowMs(), picture_()});
    } else if (event->type() == QEvent::MetaCall && target == screen_) {
      // A picture drawn from a playing thread, arriving on the UI thread to be put up.
      handovers.push_back({NowMs(), picture_()});
    }
    return false;
  }

  std::vector<Report> reports;
  std::vector<Repaint> repaints;
  std::vector<Repaint> handovers;  // empty for a player that draws on the UI thread itself

 private:
  QObject* reportWindow_;
  uint32_t reportId_;
  std::function<double(const platform::Message&)> position_;
  QWidget* screen_;
  std::function<int()> picture_;
};

struct Lateness {
  std::vector<double> ms;        // one per picture that came due and was shown
  std::vector<double> handedMs;  // due to handed to the UI thread (a drawing thread's pictures)
  int neverDue = 0;              // the sound never reached the picture's time (as told)
  int neverShown = 0;            // due, but no repaint ever showed it or a later one
};

// The first moment at or after `from` whose picture is `picture` or later.
size_t FirstShowing(const std::vector<PlaybackWatch::Repaint>& moments, size_t from, int picture) {
  while (from < moments.size() && moments[from].picture < picture) ++from;
  return from;
}

Lateness Measure(const PlaybackWatch& watch, const std::vector<uint32_t>& times) {
  Lateness result;
  size_t report = 0;
  size_t repaint = 0;
  size_t handover = 0;
  // Picture 0 is on the surface before the sound starts.
  for (size_t k = 1; k < times.size(); ++k) {
    while (report < watch.reports.size() && watch.reports[report].positionMs < times[k]) ++report;
    if (report == watch.reports.size()) {
      ++result.neverDue;
      continue;
    }
    const double due = watch.reports[report].at;
    handover = FirstShowing(watch.handovers, handover, int(k));
    if (handover < watch.handovers.size())
      result.handedMs.push_back(watch.handovers[handover].at - due);
    repaint = FirstShowing(watch.repaints, repaint, int(k));
    if (repaint == watch.repaints.size()) {
      ++result.neverShown;
      continue;
    }
    result.ms.push_back(watch.repaints[repaint].at - due);
  }
  return result;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, size_t(std::ceil(p / 100.0 * values.size())) - 1);
  return values[at];
}

// Runs the event loop until `ended` or `guardMs` passed; false on the guard.
bool PlayOut(const bool& ended, int guardMs) {
  QElapsedTimer waited;
  waited.start();
  while (!ended && waited.elapsed() < guardMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return ended;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("CORVANA_DEVICES", "builtin");  // the built-in sound card, here and in the wave player
  QTemporaryDir root;
  if (!root.isValid()) return 1;
  // A window registry of our own, so no other run's wave player is taken for ours.
  QDir().mkpath(root.filePath("run"));
  QFile::setPermissions(root.filePath("run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath("run")));
  QApplication application(argc, argv);
  const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 60;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 2;

  BenchMessage data;
  if (!MakeBenchMessage(root.path(), seconds, data)) return 1;
  QFile file(data.message);
  if (!file.open(QIODevice::ReadOnly)) return 1;
  const QByteArray stream = file.readAll();
  // The pictures' presentation times, as the message holds them.
  std::vector<uint32_t> times;
  {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stream.constData()),
                                         static_cast<size_t>(stream.size()));
    const messagefile::MessageReader reader(bytes);
    const auto header = reader.header(static_cast<uint32_t>(data.headerOffset));
    if (!header) return 1;
    const auto video = reader.videoData(header.value());
    if (!video) return 1;
    messagefile::FrameWalker walker = reader.frames(video.value(), header.value().version);
    while (const auto record = walker.next()) times.push_back(record->timeMs);
  }
  std::printf("message: %d s at 640x480, %zu pictures, %.1f MB\n", seconds, times.size(),
              data.messageBytes / 1048576.0);

  const int guardMs = seconds * 1000 + 20000;
  Lateness older, newer;
  auto add = [](Lateness& all, const Lateness& one) {
    all.ms.insert(all.ms.end(), one.ms.begin(), one.ms.end());
    all.handedMs.insert(all.handedMs.end(), one.handedMs.begin(), one.handedMs.end());
    all.neverDue += one.neverDue;
    all.neverShown += one.neverShown;
  };
  for (int round = 0; round < rounds; ++round) {
    {
      QWidget screen;
      screen.resize(640, 480);
      screen.show();
      player::MyPlayer player(nullptr, platform::systemClock(), QStringLiteral(CORVANA_PANEL_DIR));
      player.SetFormat(640, 480);
      if (player.AnalysisFile(stream, data.headerOffset) != 1 || player.Init(&screen) != 0) {
        std::fprintf(stderr, "the older player cannot play the message (is _wp.exe built?)\n");
        return 1;
      }
      bool ended = false;
      player.OnPlayEnd = [&](QObject*) { ended = true; };
      PlaybackWatch watch(
          player.messageWindow(), player::MyPlayer::MM_WAVEDONE,
          [](const platform::Message& m) { return std::trunc(double(m.wParam) * wp::kMsPerBlock); },
          &screen, [&] { return player.FrameIndexNow(); });
      if (!player.Play() || !PlayOut(ended, guardMs)) {
        std::fprintf(stderr, "the older player did not play to the end\n");
        return 1;
      }
      player.Stop();
      player.CloseWave();
      const Lateness one = Measure(watch, times);
      std::printf("round %d MyPlayer: %zu reports, %zu repaints, p99 %.1f ms\n", round + 1,
                  watch.reports.size(), watch.repaints.size(), Percentile(one.ms, 99));
      add(older, one);
    }
    {
      QWidget screen;
      screen.resize(640, 480);
      screen.show();
      player::VMPlayer player;
      player.SetFormat(640, 480);
      if (player.AnalysisFile(stream, data.headerOffset) != 1 || player.Init(&screen) != 1) {
        std::fprintf(stderr, "the message player cannot play the message\n");
        return 1;
      }
      bool ended = false;
      player.OnPlayEnd = [&](QObject*) { ended = true; };
      // Its sound clock: buffers come back one by one, each of _dSecPerHdr ms of sound.
      int buffers = 0;
      PlaybackWatch watch(
          player.messageWindow(), waveio::MM_WOM_DONE,
          [&](const platform::Message&) { return ++buffers * player::_dSecPerHdr.load(); }, &screen,
          [&] { return player.VideoFrameIndex(); });
      if (!player.Play() || !PlayOut(ended, guardMs)) {
        std::fprintf(stderr, "the message player did not play to the end\n");
        return 1;
      }
      player.Stop();
      const Lateness one = Measure(watch, times);
      std::printf("round %d VMPlayer: %zu buffers back, %zu repaints, p99 %.1f ms\n", round + 1,
                  watch.reports.size(), watch.repaints.size(), Percentile(one.ms, 99));
      add(newer, one);
    }
    std::fflush(stdout);
  }

  std::printf("picture lateness behind the sound position told (ms), %d playbacks each:\n", rounds);
  std::printf("              p50     p99     max   pictures  never due  never shown\n");
  for (const auto& [name, all] : {std::pair<const char*, const Lateness&>{"MyPlayer", older},
                                  std::pair<const char*, const Lateness&>{"VMPlayer", newer}}) {
    std::printf("%-10s %7.1f %7.1f %7.1f %10zu %10d %12d\n", name, Percentile(all.ms, 50),
                Percentile(all.ms, 99),
                all.ms.empty() ? NAN : *std::max_element(all.ms.begin(), all.ms.end()),
                all.ms.size(), all.neverDue, all.neverShown);
  }
  if (!newer.handedMs.empty())
    std::printf(
        "VMPlayer, due -> picture handed from its drawing thread to the UI thread: "
        "p50 %.1f, p99 %.1f ms\n",
        Percentile(newer.handedMs, 50), Percentile(newer.handedMs, 99));
  std::printf("target: p99 <= 40 ms\n");
  return older.ms.empty() || newer.ms.empty() ? 1 : 0;
}
