// One run of a message: decodes each picture in order and shows the due one when the clock
// reaches its time. With sound the clock is the sound heard (the message's buffer timing turns
// frames into milliseconds); without sound, or when the sound device fails, it is the wall
// clock, going on from where the sound stopped. Space pauses, closing ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "PictureDecoder.h"
#include "SoundOutput.h"
#include "SoundSource.h"
#include "StubClock.h"
#include "StubMessage.h"
#include "StubWindow.h"
#include "messagecore/PictureTiming.h"

namespace vextract {

// Writes one line per picture shown: its number, its time in the message, the clock when it
// was shown and the wall time since the start (all milliseconds).
class PictureTrace {
 public:
  ~PictureTrace();
  bool open(const std::string& path);
  void shown(size_t frame, uint32_t frameMs, double clockMs, double wallMs);

 private:
  std::FILE* file_ = nullptr;
};

class StubPlayback {
 public:
  StubPlayback(const StubMessage& message, StubWindow& window, const StubClock& clock);

  // Plays through `output` (null: silent); `soundProblem` receives why there is no sound.
  void useSound(std::unique_ptr<SoundOutput> output, std::string& soundProblem);
  void traceTo(PictureTrace* trace) { trace_ = trace; }

  enum class End { Finished, Closed, DisplayLost };
  End run();

  bool hasSound() const { return output_ != nullptr; }
  size_t picturesShown() const { return picturesShown_; }
  size_t picturesDecoded() const { return decoded_; }

 private:
  double clockMs();
  void feedSound();
  void dropSound(const char* why);
  void pause();
  void resume();
  void redraw();
  void decodeThrough(int frame);
  void showFrame(int frame);
  void prepareNext(int frame);
  int waitMs(double clock, int shown) const;

  const StubMessage& message_;
  StubWindow& window_;
  const StubClock& clock_;
  PictureDecoder decoder_;
  ScaledPicture shown_;  // the picture on the screen, at the size it was shown
  ScaledPicture ready_;  // the next picture, decoded and scaled ahead of its time
  int readyFrame_ = -1;
  int decodedUpTo_ = -1;  // the last picture given to the decoder
  std::optional<SoundSource> source_;
  std::unique_ptr<SoundOutput> output_;
  PictureTrace* trace_ = nullptr;

  uint64_t written_ = 0;    // sound frames written
  uint64_t heardBase_ = 0;  // frames heard before the output's last start
  int64_t lastHeard_ = -1;  // for noticing a device that stopped moving
  int64_t lastMoveUs_ = 0;
  // The wall clock: the message's clock was wallBaseMs_ at wallBaseUs_.
  double wallBaseMs_ = 0;
  int64_t wallBaseUs_ = 0;
  int64_t startUs_ = 0;
  bool paused_ = false;
  double pausedAtMs_ = 0;
  size_t picturesShown_ = 0;
  size_t decoded_ = 0;
};

}  // namespace vextract
