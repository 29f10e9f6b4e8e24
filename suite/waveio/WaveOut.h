// A wave-out device: plays buffers of PCM or GSM 6.10 sound (GSM is decoded before output) in
// the order written, and reports each finished buffer by posting MM_WOM_DONE (wParam: the
// device, lParam: the header address) to the window given at open, in order. Reset returns
// every queued buffer the same way at once. The free functions below are the traditional
// calls on a raw handle, for components written against them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "gsm610/Gsm610Decoder.h"
#include "platform/MessageWindow.h"
#include "waveio/SoundCard.h"
#include "waveio/WaveFormat.h"
#include "waveio/WaveHeader.h"
#include "waveio/WaveResult.h"

namespace waveio {

inline constexpr uint32_t MM_WOM_DONE = 957;  // 0x3BD

class WaveOut {
 public:
  ~WaveOut();  // stops; queued buffers are dropped without being reported

  // Output devices of the chosen sound card (soundCard()) or of `card`.
  static uint32_t deviceCount();
  static uint32_t deviceCount(SoundCard& card);

  // Opens device `deviceId` (or WAVE_MAPPER) for `format`; finished buffers are posted to
  // `notify` (may be null: nothing is posted). BadFormat for formats other than supported PCM
  // and GSM 6.10; BadDeviceId when there is no such device.
  static WaveResult open(std::unique_ptr<WaveOut>& device, uint32_t deviceId,
                         const WaveFormat& format, platform::WindowHandle notify);
  static WaveResult open(std::unique_ptr<WaveOut>& device, uint32_t deviceId,
                         const WaveFormat& format, platform::WindowHandle notify, SoundCard& card);

  WaveResult prepareHeader(WaveHeader* header);    // sets kPrepared
  WaveResult unprepareHeader(WaveHeader* header);  // StillPlaying while queued; clears kPrepared
  // Queues the buffer (its bytes are taken now; GSM: whole 65-byte blocks, a shorter tail is
  // ignored). Unprepared unless prepared; InvalidParam when already queued.
  WaveResult write(WaveHeader* header);
  WaveResult pause();    // holds playback; written buffers stay queued
  WaveResult restart();  // continues after pause()
  WaveResult reset();    // returns every queued buffer (kDone, MM_WOM_DONE), not paused afterwards
  // Refuses with StillPlaying while buffers are queued; otherwise stops the device. Further calls
  // return InvalidHandle; the object is still to be deleted by its owner.
  WaveResult close();

  // Largest sample magnitude (0..32767) of the buffer now playing; 0 while paused or idle.
  uint32_t peakLevel() const;
  // Buffers written and not yet returned.
  size_t queuedCount() const;
  const WaveFormat& format() const { return format_; }
  bool paused() const;

 private:
  struct Pending {
    WaveHeader* header;
    uint64_t id;
    uint32_t peak;
  };

  WaveOut(const WaveFormat& format, platform::WindowHandle notify);
  void played(uint64_t id);
  void returnBuffer(const Pending& pending);  // with mutex_ held

  const WaveFormat format_;
  const platform::WindowHandle notify_;
  gsm610::Gsm610Decoder gsm_;
  std::unique_ptr<OutputStream> stream_;

  mutable std::mutex mutex_;
  std::deque<Pending> queue_;  // written, not yet returned, in order
  uint64_t nextId_ = 1;
  bool paused_ = false;
  bool closed_ = false;
};

// The traditional calls on a raw handle (owned by the caller between open and close).
using HWAVEOUT = WaveOut*;
uint32_t waveOutGetNumDevs();
// Opens on soundCard(); `window` receives MM_WOM_DONE.
WaveResult waveOutOpen(HWAVEOUT* handle, uint32_t deviceId, const WaveFormat* format,
                       platform::WindowHandle window);
WaveResult waveOutPrepareHeader(HWAVEOUT handle, WaveHeader* header);
WaveResult waveOutUnprepareHeader(HWAVEOUT handle, WaveHeader* header);
WaveResult waveOutWrite(HWAVEOUT handle, WaveHeader* header);
WaveResult waveOutPause(HWAVEOUT handle);
WaveResult waveOutRestart(HWAVEOUT handle);
WaveResult waveOutReset(HWAVEOUT handle);
// Deletes the handle on success; StillPlaying (handle kept) while buffers are queued.
WaveResult waveOutClose(HWAVEOUT handle);

}  // namespace waveio
