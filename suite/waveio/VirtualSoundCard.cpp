#include "waveio/VirtualSoundCard.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <numbers>
#include <thread>

#include "waveio/WavFile.h"

namespace waveio {
namespace {

// Signed distance from `from` to `to` on the wrapping 32-bit tick counter.
int32_t ticksUntil(uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from); }

// Milliseconds, rounded up, that `frames` sample frames last at `rate`.
uint32_t framesToMs(uint64_t frames, uint32_t rate) {
  return static_cast<uint32_t>((frames * 1000 + rate - 1) / rate);
}

// Whole sample frames that have passed `ms` milliseconds after a start at `rate`.
uint64_t msToFrames(uint32_t ms, uint32_t rate) { return uint64_t{ms} * rate / 1000; }

}  // namespace

// What the input devices hear, copied by each stream when it produces sound.
struct InputSettings {
  VirtualSoundCard::InputSource source = VirtualSoundCard::InputSource::Tone;
  double toneHz = 440.0;
  int16_t toneAmplitude = 8000;
  std::shared_ptr<const std::vector<int16_t>> file;  // mono samples
  uint32_t fileRate = 0;
  bool loop = false;
};

class VirtualStream;

// What a stream's worker waits on. Shared, so that the card's clock timer can still wake a
// stream that is being closed on another thread.
struct Waker {
  std::mutex mutex;
  std::condition_variable wake;
};

class VirtualSoundCard::Impl {
 public:
  Impl(platform::Clock& c, Options o) : clock(c), options(o) {}

  // Wakes every stream's worker (the clock moved).
  void wakeAll() {
    std::vector<std::shared_ptr<Waker>> live;
    {
      std::lock_guard lock(wakersMutex);
      for (const auto& weak : wakers) {
        if (auto waker = weak.lock()) live.push_back(std::move(waker));
      }
    }
    for (const auto& waker : live) {
      std::lock_guard lock(waker->mutex);
      waker->wake.notify_all();
    }
  }
  void addWaker(const std::shared_ptr<Waker>& waker) {
    std::lock_guard lock(wakersMutex);
    std::erase_if(wakers, [](const std::weak_ptr<Waker>& w) { return w.expired(); });
    wakers.push_back(waker);
  }

  std::mutex wakersMutex;  // guards wakers only; never held with another lock
  std::vector<std::weak_ptr<Waker>> wakers;

  platform::Clock& clock;
  const Options options;

  // The open streams. settle() holds this lock while it waits for each stream, so a stream
  // closing on another thread waits until settle() is done with it.
  std::mutex streamsMutex;
  std::vector<VirtualStream*> streams;

  std::mutex mutex;  // guards everything below; taken after a stream's own mutex, never before
  InputSettings input;
  bool recordOutput = false;
  std::vector<int16_t> recorded;
  uint32_t openOutputs = 0;
  uint32_t openInputs = 0;
};

// A stream of the virtual card: one worker thread that acts whenever the clock reaches the next
// moment something is due, and otherwise waits on a condition variable. With the real clock it
// waits for that moment in real time; with any other clock the card's timer of that clock (fired
// by whoever moves it) wakes the worker every millisecond, so advancing a manual clock is enough.
class VirtualStream {
 public:
  VirtualStream(std::shared_ptr<VirtualSoundCard::Impl> card, const PcmParameters& pcmParameters)
      : card_(std::move(card)),
        clock_(card_->clock),
        pcm_(pcmParameters),
        waker_(std::make_shared<Waker>()),
        mutex_(waker_->mutex),
        wake_(waker_->wake),
        realTime_(&clock_ == &platform::systemClock()) {
    card_->addWaker(waker_);
    std::lock_guard lock(card_->streamsMutex);
    card_->streams.push_back(this);
  }

  virtual ~VirtualStream() {
    std::lock_guard lock(card_->streamsMutex);
    std::erase(card_->streams, this);
  }

  // True once the worker waits and nothing is due at the clock's current time.
  bool settle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return progress_.wait_until(lock, deadline, [&] {
      if (quit_) return true;
      if (!waiting_ || changed_) return false;
      return !hasDue_ || ticksUntil(clock_.tickCount(), due_) > 0;
    });
  }

 protected:
  void startWorker() {
    worker_ = std::thread([this] { run(); });
  }

  // Ends and joins the worker; called by the most derived destructor.
  void stopWorker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      wake_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
  }

  // Does what is due at `now` (may unlock `lock` to call out) and tells when the next thing is due.
  virtual void pass(std::unique_lock<std::mutex>& lock, uint32_t now, bool& hasDue,
                    uint32_t& due) = 0;

  // Wakes the worker after a change of state (with mutex_ held); settle() waits for it to look.
  void poke() {
    changed_ = true;
    wake_.notify_all();
  }

  std::shared_ptr<VirtualSoundCard::Impl> card_;
  platform::Clock& clock_;
  const PcmParameters pcm_;

 private:
  std::shared_ptr<Waker> waker_;

 protected:
  std::mutex& mutex_;  // the waker's: guards the stream's state

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      bool hasDue = false;
      uint32_t due = 0;
      changed_ = false;
      pass(lock, clock_.tickCount(), hasDue, due);
      if (quit_) break;
      if (changed_) continue;  // changed while this pass called out: look again
      const uint32_t now = clock_.tickCount();
      if (hasDue && ticksUntil(now, due) <= 0) continue;
      hasDue_ = hasDue;
      due_ = due;
      waiting_ = true;
      progress_.notify_all();
      if (realTime_ && hasDue) {
        wake_.wait_for(lock, std::chrono::milliseconds(ticksUntil(now, due)));
      } else {
        wake_.wait(lock);
      }
      waiting_ = false;
    }
    waiting_ = true;
    progress_.notify_all();
  }

  std::condition_variable& wake_;
  const bool realTime_;
  std::thread worker_;
  std::condition_variable progress_;
  bool quit_ = false;
  bool changed_ = false;  // the state changed since the worker last looked
  bool waiting_ = false;
  bool hasDue_ = false;
  uint32_t due_ = 0;
};

namespace {

// Plays queued chunks one after the other. A run starts when sound is queued to an idle stream
// or playback resumes; chunk k of a run ends at the first tick at or after
// runStart + (frames of chunks 0..k) / rate, so a long run keeps the exact rate.
class VirtualOutput final : public OutputStream, public VirtualStream {
 public:
  VirtualOutput(std::shared_ptr<VirtualSoundCard::Impl> card, const PcmParameters& pcmParameters,
                Played played)
      : VirtualStream(std::move(card), pcmParameters), played_(std::move(played)) {
    startWorker();
  }
  ~VirtualOutput() override {
    stopWorker();
    std::lock_guard lock(card_->mutex);
    --card_->openOutputs;
  }

  void queue(uint64_t id, std::vector<int16_t> samples) override {
    std::lock_guard lock(mutex_);
    const uint64_t frames = samples.size() / pcm_.channels;
    chunks_.push_back(Chunk{id, std::move(samples), frames});
    if (!paused_ && !playing_) beginRun(clock_.tickCount());
    poke();
  }

  void pause() override {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    paused_ = true;
    if (playing_) {
      const uint32_t now = clock_.tickCount();
      finishDue(now);
      if (!chunks_.empty()) {
        // Keep the part of the head chunk that has not been heard yet.
        const uint64_t heard = msToFrames(now - runStart_, pcm_.samplesPerSec) - runFrames_;
        Chunk& head = chunks_.front();
        head.remaining -= std::min(heard, head.remaining);
      }
      playing_ = false;
    }
    poke();
  }

  void resume() override {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    paused_ = false;
    if (!chunks_.empty()) beginRun(clock_.tickCount());
    poke();
  }

  std::vector<uint64_t> flush() override {
    std::lock_guard lock(mutex_);
    std::vector<uint64_t> ids(finished_.begin(), finished_.end());
    for (const Chunk& chunk : chunks_) ids.push_back(chunk.id);
    finished_.clear();
    chunks_.clear();
    playing_ = false;
    paused_ = false;
    poke();
    return ids;
  }

 protected:
  void pass(std::unique_lock<std::mutex>& lock, uint32_t now, bool& hasDue,
            uint32_t& due) override {
    if (playing_) finishDue(now);
    while (!finished_.empty()) {
      const uint64_t id = finished_.front();
      finished_.pop_front();
      lock.unlock();
      played_(id);
      lock.lock();
    }
    hasDue = playing_ && !chunks_.empty();
    if (hasDue) {
      due = runStart_ + framesToMs(runFrames_ + chunks_.front().remaining, pcm_.samplesPerSec);
    }
  }

 private:
  struct Chunk {
    uint64_t id;
    std::vector<int16_t> samples;
    uint64_t remaining;  // frames not yet heard
  };

  void beginRun(uint32_t now) {
    playing_ = true;
    runStart_ = now;
    runFrames_ = 0;
  }

  // Moves every chunk that has been heard completely by `now` to the finished list.
  void finishDue(uint32_t now) {
    const uint64_t heard = msToFrames(now - runStart_, pcm_.samplesPerSec);
    while (!chunks_.empty() && runFrames_ + chunks_.front().remaining <= heard) {
      Chunk& head = chunks_.front();
      runFrames_ += head.remaining;
      record(head.samples);
      finished_.push_back(head.id);
      chunks_.pop_front();
    }
    if (chunks_.empty()) playing_ = false;
  }

  void record(const std::vector<int16_t>& samples) {
    std::lock_guard lock(card_->mutex);
    if (!card_->recordOutput) return;
    for (size_t i = 0; i + pcm_.channels <= samples.size(); i += pcm_.channels) {
      int32_t sum = 0;
      for (uint16_t c = 0; c < pcm_.channels; ++c) sum += samples[i + c];
      card_->recorded.push_back(static_cast<int16_t>(sum / pcm_.channels));
    }
  }

  const Played played_;
  std::deque<Chunk> chunks_;
  std::deque<uint64_t> finished_;  // heard, not yet reported
  bool paused_ = false;
  bool playing_ = false;
  uint32_t runStart_ = 0;   // tick at which the current run began
  uint64_t runFrames_ = 0;  // frames of the run's chunks already finished
};

// Delivers the input source in pieces of 10 ms from start() on: piece k is delivered at the first
// tick at or after start + (k + 1) x 10 ms worth of frames.
class VirtualInput final : public InputStream, public VirtualStream {
 public:
  VirtualInput(std::shared_ptr<VirtualSoundCard::Impl> card, const PcmParameters& pcmParameters,
               Captured captured)
      : VirtualStream(std::move(card), pcmParameters),
        captured_(std::move(captured)),
        pieceFrames_(std::max<uint32_t>(1, pcmParameters.samplesPerSec / 100)) {
    startWorker();
  }
  ~VirtualInput() override {
    stopWorker();
    std::lock_guard lock(card_->mutex);
    --card_->openInputs;
  }

  bool start() override {
    std::lock_guard lock(mutex_);
    if (!running_) {
      running_ = true;
      runStart_ = clock_.tickCount();
      runFrames_ = 0;
    }
    poke();
    return true;
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    running_ = false;
    poke();
  }

 protected:
  void pass(std::unique_lock<std::mutex>& lock, uint32_t now, bool& hasDue,
            uint32_t& due) override {
    std::vector<int16_t> piece;
    while (running_ &&
           runFrames_ + pieceFrames_ <= msToFrames(now - runStart_, pcm_.samplesPerSec)) {
      produce(piece);
      runFrames_ += pieceFrames_;
      lock.unlock();
      if (captured_) captured_(piece.data(), pieceFrames_);
      lock.lock();
    }
    hasDue = running_;
    if (hasDue) due = runStart_ + framesToMs(runFrames_ + pieceFrames_, pcm_.samplesPerSec);
  }

 private:
  // Fills one piece from the card's current source (interleaved, every channel alike).
  void produce(std::vector<int16_t>& piece) {
    InputSettings input;
    {
      std::lock_guard lock(card_->mutex);
      input = card_->input;
    }
    piece.assign(size_t{pieceFrames_} * pcm_.channels, 0);
    for (uint32_t i = 0; i < pieceFrames_; ++i) {
      const uint64_t n = position_ + i;
      int16_t value = 0;
      if (input.source == VirtualSoundCard::InputSource::Tone) {
        const double t = static_cast<double>(n) / pcm_.samplesPerSec;
        value = static_cast<int16_t>(
            std::lround(input.toneAmplitude * std::sin(2 * std::numbers::pi * input.toneHz * t)));
      } else if (input.source == VirtualSoundCard::InputSource::File && input.file &&
                 !input.file->empty()) {
        const std::vector<int16_t>& file = *input.file;
        uint64_t at = n * input.fileRate / pcm_.samplesPerSec;
        if (input.loop) at %= file.size();
        if (at < file.size()) value = file[at];
      }
      for (uint16_t c = 0; c < pcm_.channels; ++c) piece[size_t{i} * pcm_.channels + c] = value;
    }
    position_ += pieceFrames_;
  }

  const Captured captured_;
  const uint32_t pieceFrames_;
  bool running_ = false;
  uint32_t runStart_ = 0;
  uint64_t runFrames_ = 0;
  uint64_t position_ = 0;  // frames produced since open (the source keeps going across stops)
};

}  // namespace

VirtualSoundCard::VirtualSoundCard(platform::Clock& clock) : VirtualSoundCard(clock, Options{}) {}

VirtualSoundCard::VirtualSoundCard(platform::Clock& clock, Options options)
    : clock_(clock), impl_(std::make_shared<Impl>(clock, options)) {
  if (&clock != &platform::systemClock()) {
    timer_ = clock.createTimer();
    Impl* impl = impl_.get();
    timer_->onTimer = [impl] { impl->wakeAll(); };
    timer_->setInterval(1);
    timer_->setEnabled(true);
  }
}

VirtualSoundCard::~VirtualSoundCard() = default;

uint32_t VirtualSoundCard::outputDeviceCount() { return impl_->options.outputDevices; }
uint32_t VirtualSoundCard::inputDeviceCount() { return impl_->options.inputDevices; }

static bool validParameters(const PcmParameters& pcmParameters) {
  return pcmParameters.samplesPerSec >= 1000 && pcmParameters.samplesPerSec <= 192000 &&
         (pcmParameters.channels == 1 || pcmParameters.channels == 2);
}

WaveResult VirtualSoundCard::openOutput(uint32_t device, const PcmParameters& pcmParameters,
                                        OutputStream::Played played,
                                        std::unique_ptr<OutputStream>& stream) {
  if (device >= impl_->options.outputDevices) return WaveResult::BadDeviceId;
  if (!validParameters(pcmParameters)) return WaveResult::BadFormat;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->options.maxOpenOutputs != 0 && impl_->openOutputs >= impl_->options.maxOpenOutputs) {
      return WaveResult::Allocated;
    }
    ++impl_->openOutputs;
  }
  stream = std::make_unique<VirtualOutput>(impl_, pcmParameters, std::move(played));
  return WaveResult::Ok;
}

WaveResult VirtualSoundCard::openInput(uint32_t device, const PcmParameters& pcmParameters,
                                       InputStream::Captured captured,
                                       std::unique_ptr<InputStream>& stream) {
  if (device >= impl_->options.inputDevices) return WaveResult::BadDeviceId;
  if (!validParameters(pcmParameters)) return WaveResult::BadFormat;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->options.maxOpenInputs != 0 && impl_->openInputs >= impl_->options.maxOpenInputs) {
      return WaveResult::Allocated;
    }
    ++impl_->openInputs;
  }
  stream = std::make_unique<VirtualInput>(impl_, pcmParameters, std::move(captured));
  return WaveResult::Ok;
}

void VirtualSoundCard::setInputTone(double hz, int16_t amplitude) {
  std::lock_guard lock(impl_->mutex);
  impl_->input.source = InputSource::Tone;
  impl_->input.toneHz = hz;
  impl_->input.toneAmplitude = amplitude;
}

void VirtualSoundCard::setInputSilence() {
  std::lock_guard lock(impl_->mutex);
  impl_->input.source = InputSource::Silence;
}

bool VirtualSoundCard::setInputFile(const QString& path, bool loop) {
  auto samples = std::make_shared<std::vector<int16_t>>();
  uint32_t rate = 0;
  if (!WavFile::readMono(path, *samples, rate) || rate == 0) return false;
  std::lock_guard lock(impl_->mutex);
  impl_->input.source = InputSource::File;
  impl_->input.file = std::move(samples);
  impl_->input.fileRate = rate;
  impl_->input.loop = loop;
  return true;
}

VirtualSoundCard::InputSource VirtualSoundCard::inputSource() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->input.source;
}

void VirtualSoundCard::setRecordOutput(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->recordOutput = on;
}

std::vector<int16_t> VirtualSoundCard::recordedOutput() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

bool VirtualSoundCard::settle(std::chrono::milliseconds realTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  std::lock_guard lock(impl_->streamsMutex);
  bool all = true;
  for (VirtualStream* stream : impl_->streams) all = stream->settle(deadline) && all;
  return all;
}

}  // namespace waveio
