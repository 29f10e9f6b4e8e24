// The panel's way of running a long step of opening a file (reading a long AVI's whole sound):
// on a worker thread, while the panel goes on painting (live video, the clock). Input waits until
// the step is done, and so does a file handed over meanwhile; a progress window shows how far it
// got when it takes longer than a moment.
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/vmailmain.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "player/media/TMediaPlayer.h"

namespace app {

namespace {

constexpr int kProgressSteps = 1000;
constexpr int kShowProgressAfterMs = 300;  // a shorter step shows no window
constexpr uint32_t kProgressLookMs = 50;   // how often the window takes the step's progress

}  // namespace

void TSKYVANE::RunLongStep(const std::function<void(const std::function<void(double)>&)>& step) {
  const HandOverGate::Hold holdHandOvers(handOver);
  std::atomic<int> reached{0};
  QProgressDialog progress(
      QStringLiteral("Reading %1...").arg(QFileInfo(MediaPlayer1->FileName()).fileName()),
      QString(), 0, kProgressSteps, this);
  progress.setWindowTitle(platform::LoadStr(platform::IDS_CAPTION));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setCancelButton(nullptr);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(kShowProgressAfterMs);
  progress.setValue(0);
  const std::unique_ptr<platform::Timer> look = clock_.createTimer();
  look->setInterval(kProgressLookMs);
  look->onTimer = [&] { progress.setValue(reached.load()); };
  look->setEnabled(true);

  QEventLoop loop;
  std::thread worker([&] {
    step([&](double done) { reached = std::clamp(int(done * kProgressSteps), 0, kProgressSteps); });
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  // Painting, timers and the devices' reports go on; clicks and keys wait for the step's end.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  look->setEnabled(false);
}

}  // namespace app
