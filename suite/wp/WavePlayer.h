// The wave player: a window titled "Wave-Player" that takes a whole GSM 6.10 sound (11025 Hz,
// mono) by copy-data, plays it on the wave-out device when asked, and reports to the player's
// window: 957 with the number of 65-byte blocks played after each block, 956 when the sound has
// ended or was stopped. Requests and reports are those of WavePlayerProtocol.h.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/Status.h"
#include "platform/WindowRegistry.h"
#include "waveio/WaveHeader.h"
#include "waveio/WaveOut.h"

namespace wp {

class WavePlayer {
 public:
  static constexpr int kQueuedBlocks = 16;  // blocks handed to the device ahead of the one playing

  WavePlayer();
  ~WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  // Registers the window other processes find by its title.
  platform::Status registerWindow();
  platform::MessageWindow& window() { return window_; }

  // Called once the close request has been answered: the program ends.
  std::function<void()> onClose;

 private:
  void Reset();
  void SetReportWindow(uint64_t handleValue);
  intptr_t TakeSound(const platform::CopyData& data);
  void Play();
  void Pause();
  void Continue();
  void Stop(bool report);
  void Close();
  void BlockDone(platform::Message& message);       // a buffer came back from the device
  void Queue(waveio::WaveHeader& header);           // the next block into a free buffer
  void Report(uint32_t message, uintptr_t wParam);  // queued for the reporter, in order
  void ReporterProc();
  void EndDevice();

  // The reports go out from a thread of their own: posting to another process waits for the
  // hand-over, and the window's thread must never handle requests in the middle of that.
  struct PendingReport {
    platform::RemoteWindow window;
    uint32_t message;
    uintptr_t wParam;
  };
  std::mutex reportsLock_;
  std::condition_variable reportsChanged_;
  std::deque<PendingReport> reportQueue_;  // guarded by reportsLock_
  bool reporterEnds_ = false;              // guarded by reportsLock_
  std::thread reporter_;

  platform::MessageWindow window_;
  platform::RemoteWindow reports_;
  std::vector<uint8_t> sound_;
  std::unique_ptr<waveio::WaveOut> device_;
  std::vector<waveio::WaveHeader> headers_;
  std::vector<std::vector<uint8_t>> blocks_;  // the bytes each header points at
  uint32_t blockCount_ = 0;
  uint32_t nextBlock_ = 0;
  uint32_t blocksPlayed_ = 0;
  bool playing_ = false;  // between Play and the end of the sound or Stop
};

}  // namespace wp
