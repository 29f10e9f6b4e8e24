// The default ALSA device, through libasound.so.2 loaded at run time, so the stub starts on a
// machine without it. The stream is opened non-blocking: nothing here ever waits for the device.
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>

#include "SoundOutput.h"

namespace vextract {

namespace {

// The few entry points used, by their C signatures (the handle is opaque).
struct AlsaLibrary {
  using Pcm = void;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  int (*pcmOpen)(Pcm**, const char*, int, int) = nullptr;
  int (*setParams)(Pcm*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
  long (*avail)(Pcm*) = nullptr;
  int (*delay)(Pcm*, long*) = nullptr;
  long (*writei)(Pcm*, const void*, unsigned long) = nullptr;
  int (*prepare)(Pcm*) = nullptr;
  int (*start)(Pcm*) = nullptr;
  int (*drop)(Pcm*) = nullptr;
  int (*close)(Pcm*) = nullptr;
  int (*state)(Pcm*) = nullptr;
  const char* (*strerror)(int) = nullptr;
  int (*setErrorHandler)(ErrorHandler) = nullptr;
  void* handle = nullptr;

  bool load(std::string& why) {
    handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      why = "libasound.so.2 is not installed";
      return false;
    }
    return bind(pcmOpen, "snd_pcm_open") && bind(setParams, "snd_pcm_set_params") &&
                   bind(avail, "snd_pcm_avail") && bind(delay, "snd_pcm_delay") &&
                   bind(writei, "snd_pcm_writei") && bind(prepare, "snd_pcm_prepare") &&
                   bind(start, "snd_pcm_start") && bind(drop, "snd_pcm_drop") &&
                   bind(close, "snd_pcm_close") && bind(state, "snd_pcm_state") &&
                   bind(strerror, "snd_strerror") &&
                   bind(setErrorHandler, "snd_lib_error_set_handler")
               ? true
               : (why = "libasound.so.2 lacks what the player needs", false);
  }
  template <typename F>
  bool bind(F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
  }
};

// ALSA's own messages ("cannot find card ...") are kept off the recipient's terminal; the
// player says in one line what happened.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

constexpr int kStreamPlayback = 0;
constexpr int kOpenNonBlock = 1;
constexpr int kAccessInterleaved = 3;
constexpr int kStatePrepared = 2;
constexpr int kLatencyUs = 250000;  // what the device holds; the player tops it up every 50 ms

int AlsaFormatOf(SampleKind kind) {
  switch (kind) {
    case SampleKind::U8:
      return 1;  // SND_PCM_FORMAT_U8
    case SampleKind::S16:
      return 2;  // SND_PCM_FORMAT_S16_LE
    case SampleKind::S24:
      return 32;  // SND_PCM_FORMAT_S24_3LE
    case SampleKind::S32:
      return 10;  // SND_PCM_FORMAT_S32_LE
  }
  return 2;
}

class AlsaOutput final : public SoundOutput {
 public:
  explicit AlsaOutput(AlsaLibrary library) : alsa_(library) {}
  ~AlsaOutput() override {
    if (pcm_ != nullptr) {
      alsa_.drop(pcm_);
      alsa_.close(pcm_);
    }
    // The library stays loaded: its plugins may have left threads or handlers behind.
  }

  bool open(const PcmLayout& layout, std::string& why) override {
    layout_ = layout;
    alsa_.setErrorHandler(&Quiet);
    int result = alsa_.pcmOpen(&pcm_, "default", kStreamPlayback, kOpenNonBlock);
    if (result < 0) {
      pcm_ = nullptr;
      why = result == -EBUSY ? std::string("the sound card is busy")
            : result == -ENOENT || result == -ENODEV
                ? std::string("there is no sound card")
                : std::string("the sound card cannot be opened: ") + alsa_.strerror(result);
      return false;
    }
    result = alsa_.setParams(pcm_, AlsaFormatOf(layout.kind), kAccessInterleaved, layout.channels,
                             layout.rate, 1, kLatencyUs);
    if (result < 0) {
      why = std::string("the sound card refuses the format: ") + alsa_.strerror(result);
      return false;
    }
    written_ = 0;
    return true;
  }
  uint64_t writable() override {
    const long frames = alsa_.avail(pcm_);
    if (frames < 0) {
      // An underrun: everything written was heard; the stream starts again with the next write.
      recoverFromUnderrun();
      return 0;
    }
    return static_cast<uint64_t>(frames);
  }
  int64_t write(std::span<const uint8_t> bytes) override {
    const unsigned long frames = bytes.size() / layout_.frameBytes();
    if (frames == 0) return 0;
    const long taken = alsa_.writei(pcm_, bytes.data(), frames);
    if (taken == -EAGAIN) return 0;
    if (taken == -EPIPE) {
      recoverFromUnderrun();
      return 0;
    }
    if (taken < 0) return -1;
    written_ += static_cast<uint64_t>(taken);
    // A short stream may never fill the buffer up to ALSA's start threshold.
    if (alsa_.state(pcm_) == kStatePrepared) alsa_.start(pcm_);
    return taken;
  }
  int64_t played() override {
    long queued = 0;
    const int result = alsa_.delay(pcm_, &queued);
    if (result == -EPIPE) {
      recoverFromUnderrun();
      return static_cast<int64_t>(written_);
    }
    if (result < 0) return -1;
    if (queued < 0) queued = 0;
    if (static_cast<uint64_t>(queued) > written_) queued = static_cast<long>(written_);
    if (alsa_.state(pcm_) == kStatePrepared) return static_cast<int64_t>(heardBefore_);
    return static_cast<int64_t>(written_ - static_cast<uint64_t>(queued));
  }
  void stop() override {
    alsa_.drop(pcm_);
    written_ = heardBefore_ = 0;
  }
  bool start() override { return alsa_.prepare(pcm_) >= 0; }

 private:
  void recoverFromUnderrun() {
    alsa_.prepare(pcm_);
    heardBefore_ = written_;
  }

  AlsaLibrary alsa_;
  void* pcm_ = nullptr;
  PcmLayout layout_;
  uint64_t written_ = 0;      // frames written since the start
  uint64_t heardBefore_ = 0;  // frames heard when the stream last stood prepared
};

}  // namespace

std::unique_ptr<SoundOutput> MakeAlsaOutput(std::string& why) {
  AlsaLibrary library;
  if (!library.load(why)) return nullptr;
  return std::make_unique<AlsaOutput>(library);
}

}  // namespace vextract
