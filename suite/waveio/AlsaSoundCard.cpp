#include "waveio/AlsaSoundCard.h"
#include "waveio/AlsaQuiet.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace waveio {

namespace {
void quietErrors(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void SilenceAlsaLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(quietErrors); });
}

namespace {

// Latency asked of ALSA: the device holds at most about this much sound ahead of what is heard.
constexpr unsigned kLatencyMicroseconds = 100000;
// How long a worker waits for the device before it looks at its requests again.
constexpr int kPollMilliseconds = 20;

snd_pcm_t* openPcm(const std::string& name, snd_pcm_stream_t direction,
                   const PcmParameters& pcmFormat, WaveResult& result) {
  SilenceAlsaLibrary();
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name.c_str(), direction, SND_PCM_NONBLOCK);
  if (err < 0) {
    result = err == -EBUSY ? WaveResult::Allocated : WaveResult::BadDeviceId;
    return nullptr;
  }
  err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           pcmFormat.channels, pcmFormat.samplesPerSec, 1, kLatencyMicroseconds);
  if (err < 0) {
    snd_pcm_close(pcm);
    result = WaveResult::BadFormat;
    return nullptr;
  }
  result = WaveResult::Ok;
  return pcm;
}

bool canOpen(const std::string& name, snd_pcm_stream_t direction) {
  SilenceAlsaLibrary();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), direction, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

// What both streams share: the PCM and its format, and the worker thread that owns every call on
// the PCM, with the lock and the signal of the requests it serves. A stream starts the worker at
// the end of its constructor and ends it first thing in its destructor, so the worker never sees
// a stream half made or half gone. Ending asks the worker to quit, joins it, then drops and
// closes the PCM.
class AlsaStream {
 protected:
  AlsaStream(snd_pcm_t* pcm, const PcmParameters& pcmFormat) : pcm_(pcm), pcmFormat_(pcmFormat) {}
  ~AlsaStream() { endWorker(); }
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  void startWorker() {
    worker_ = std::thread([this] { run(); });
  }

  void endWorker() {
    if (closed_) return;
    closed_ = true;
    if (worker_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
      }
      worker_.join();
    }
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // The worker's loop: returns once quit_ is set.
  virtual void run() = 0;

  snd_pcm_t* const pcm_;
  const PcmParameters pcmFormat_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;  // guarded by mutex_

 private:
  std::thread worker_;
  bool closed_ = false;
};

// Output: the worker owns every call on the PCM. Chunks are written as the device takes them;
// a chunk is reported once the device's delay shows that its last frame has been heard.
class AlsaOutput final : public OutputStream, private AlsaStream {
 public:
  AlsaOutput(snd_pcm_t* pcm, const PcmParameters& pcmFormat, Played played)
      : AlsaStream(pcm, pcmFormat), played_(std::move(played)), canPause_(false) {
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_malloc(&params);
    if (params != nullptr) {
      if (snd_pcm_hw_params_current(pcm_, params) == 0)
        canPause_ = snd_pcm_hw_params_can_pause(params) == 1;
      snd_pcm_hw_params_free(params);
    }
    startWorker();
  }

  ~AlsaOutput() override { endWorker(); }

  void queue(uint64_t id, std::vector<int16_t> samples) override {
    std::lock_guard lock(mutex_);
    chunks_.push_back(Chunk{id, std::move(samples), 0});
    wake_.notify_all();
  }

  void pause() override {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    paused_ = true;
    pauseChanged_ = true;
    wake_.notify_all();
  }

  void resume() override {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    paused_ = false;
    pauseChanged_ = true;
    wake_.notify_all();
  }

  std::vector<uint64_t> flush() override {
    std::lock_guard lock(mutex_);
    std::vector<uint64_t> ids;
    for (const auto& w : written_) ids.push_back(w.id);
    for (const Chunk& c : chunks_) ids.push_back(c.id);
    written_.clear();
    chunks_.clear();
    ++generation_;
    dropRequested_ = true;
    if (paused_) pauseChanged_ = true;
    paused_ = false;
    wake_.notify_all();
    return ids;
  }

 private:
  struct Chunk {
    uint64_t id;
    std::vector<int16_t> samples;
    size_t framesWritten;
  };
  struct Written {
    uint64_t id;
    uint64_t endFrame;  // frames written to the device up to and including this chunk
  };

  void run() override {
    std::unique_lock lock(mutex_);
    bool devicePaused = false;
    while (!quit_) {
      if (dropRequested_) {
        dropRequested_ = false;
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        framesWritten_ = 0;
        devicePaused = false;
      }
      if (pauseChanged_) {
        pauseChanged_ = false;
        if (paused_ && !devicePaused) {
          if (!canPause_ || snd_pcm_pause(pcm_, 1) < 0) {
            // Without hardware pause the sound held by the device is dropped: count it as heard.
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
            for (const auto& w : written_) finished_.push_back(w.id);
            written_.clear();
            framesWritten_ = 0;
          }
          devicePaused = true;
        } else if (!paused_ && devicePaused) {
          if (snd_pcm_state(pcm_) == SND_PCM_STATE_PAUSED) snd_pcm_pause(pcm_, 0);
          devicePaused = false;
        }
      }
      reportHeard();
      if (!finished_.empty()) {
        std::vector<uint64_t> ids(finished_.begin(), finished_.end());
        finished_.clear();
        lock.unlock();
        for (uint64_t id : ids) played_(id);
        lock.lock();
        continue;
      }
      if (paused_ || (chunks_.empty() && written_.empty())) {
        wake_.wait(lock);
        continue;
      }
      if (chunks_.empty()) {
        // Everything is with the device; look again when some of it may have been heard.
        wake_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds / 2));
        continue;
      }
      writeSome(lock);
    }
  }

  // Writes as much of the head chunk as the device takes now (waiting briefly for room).
  void writeSome(std::unique_lock<std::mutex>& lock) {
    Chunk& head = chunks_.front();
    const uint64_t generation = generation_;
    const size_t total = head.samples.size() / pcmFormat_.channels;
    const int16_t* data = head.samples.data() + head.framesWritten * pcmFormat_.channels;
    const size_t frames = total - head.framesWritten;
    // Write from a copy: a flush() while unlocked may drop the chunk.
    std::vector<int16_t> part(data, data + frames * pcmFormat_.channels);
    lock.unlock();
    snd_pcm_wait(pcm_, kPollMilliseconds);
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, part.data(), frames);
    if (n == -EAGAIN) n = 0;
    if (n < 0) {
      snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      n = 0;
    }
    lock.lock();
    if (generation != generation_ || chunks_.empty()) return;  // flushed meanwhile
    Chunk& current = chunks_.front();
    current.framesWritten += static_cast<size_t>(n);
    framesWritten_ += static_cast<uint64_t>(n);
    if (current.framesWritten >= total) {
      written_.push_back(Written{current.id, framesWritten_});
      chunks_.pop_front();
    }
  }

  // Moves written chunks whose last frame has been heard to the finished list.
  void reportHeard() {
    if (written_.empty()) return;
    snd_pcm_sframes_t delay = 0;
    snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_PAUSED) return;
    if (state == SND_PCM_STATE_PREPARED) {
      // Less than the device's start threshold has been written (a short sound, or the end of
      // one): start it by hand so that it is heard and comes back.
      snd_pcm_start(pcm_);
      state = snd_pcm_state(pcm_);
    }
    if (state != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
    const uint64_t heard =
        framesWritten_ - std::min<uint64_t>(framesWritten_, static_cast<uint64_t>(delay));
    while (!written_.empty() && written_.front().endFrame <= heard) {
      finished_.push_back(written_.front().id);
      written_.pop_front();
    }
  }

  const Played played_;
  bool canPause_;
  std::deque<Chunk> chunks_;       // not yet completely written
  std::deque<Written> written_;    // with the device, not yet heard
  std::deque<uint64_t> finished_;  // heard, not yet reported
  uint64_t framesWritten_ = 0;
  uint64_t generation_ = 0;
  bool paused_ = false;
  bool pauseChanged_ = false;
  bool dropRequested_ = false;
};

// Input: the worker reads pieces of about 10 ms while started and hands them on.
class AlsaInput final : public InputStream, private AlsaStream {
 public:
  AlsaInput(snd_pcm_t* pcm, const PcmParameters& pcmFormat, Captured captured)
      : AlsaStream(pcm, pcmFormat),
        captured_(std::move(captured)),
        pieceFrames_(std::max<uint32_t>(1, pcmFormat.samplesPerSec / 100)) {
    startWorker();
  }

  ~AlsaInput() override { endWorker(); }

  bool start() override {
    std::lock_guard lock(mutex_);
    running_ = true;
    wake_.notify_all();
    return true;
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    running_ = false;
    wake_.notify_all();
  }

 private:
  void run() override {
    std::vector<int16_t> piece(size_t{pieceFrames_} * pcmFormat_.channels);
    std::unique_lock lock(mutex_);
    bool deviceRunning = false;
    while (!quit_) {
      if (!running_) {
        if (deviceRunning) {
          snd_pcm_drop(pcm_);
          deviceRunning = false;
        }
        wake_.wait(lock);
        continue;
      }
      if (!deviceRunning) {
        snd_pcm_prepare(pcm_);
        snd_pcm_start(pcm_);
        deviceRunning = true;
      }
      lock.unlock();
      snd_pcm_wait(pcm_, kPollMilliseconds);
      snd_pcm_sframes_t n = snd_pcm_readi(pcm_, piece.data(), pieceFrames_);
      if (n == -EAGAIN) n = 0;
      if (n < 0) {
        snd_pcm_recover(pcm_, static_cast<int>(n), 1);
        n = 0;
      }
      lock.lock();
      if (n > 0 && running_ && !quit_) {
        lock.unlock();
        captured_(piece.data(), static_cast<uint32_t>(n));
        lock.lock();
      }
    }
  }

  const Captured captured_;
  const uint32_t pieceFrames_;
  bool running_ = false;
};

}  // namespace

AlsaSoundCard::AlsaSoundCard(std::string playbackDevice, std::string captureDevice)
    : playback_(std::move(playbackDevice)), capture_(std::move(captureDevice)) {}

bool AlsaSoundCard::available() { return canOpen(playback_, SND_PCM_STREAM_PLAYBACK); }

uint32_t AlsaSoundCard::outputDeviceCount() { return available() ? 1 : 0; }

uint32_t AlsaSoundCard::inputDeviceCount() {
  return canOpen(capture_, SND_PCM_STREAM_CAPTURE) ? 1 : 0;
}

WaveResult AlsaSoundCard::openOutput(uint32_t device, const PcmParameters& pcmFormat,
                                     OutputStream::Played played,
                                     std::unique_ptr<OutputStream>& stream) {
  if (device != 0) return WaveResult::BadDeviceId;
  WaveResult result = WaveResult::Ok;
  snd_pcm_t* pcm = openPcm(playback_, SND_PCM_STREAM_PLAYBACK, pcmFormat, result);
  if (pcm == nullptr) return result;
  stream = std::make_unique<AlsaOutput>(pcm, pcmFormat, std::move(played));
  return WaveResult::Ok;
}

WaveResult AlsaSoundCard::openInput(uint32_t device, const PcmParameters& pcmFormat,
                                    InputStream::Captured captured,
                                    std::unique_ptr<InputStream>& stream) {
  if (device != 0) return WaveResult::BadDeviceId;
  WaveResult result = WaveResult::Ok;
  snd_pcm_t* pcm = openPcm(capture_, SND_PCM_STREAM_CAPTURE, pcmFormat, result);
  if (pcm == nullptr) return result;
  stream = std::make_unique<AlsaInput>(pcm, pcmFormat, std::move(captured));
  return WaveResult::Ok;
}

}  // namespace waveio
