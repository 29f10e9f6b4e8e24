// A camera for benchmarks that need recordings as big as a real camera makes them: the built-in
// test pattern with grain over every colour value, so each picture compresses about as badly as
// a grainy webcam picture and no two pictures are alike. Used through NoisyDevices, a device
// source the capture library opens like any other.
#pragma once

#include <QImage>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ovvideo/DeviceSource.h"
#include "ovvideo/TestPatternCamera.h"
#include "platform/Clock.h"

namespace benchsupport {

class NoisyCamera : public ovvideo::TestPatternCamera {
 public:
  // `amplitude`: the largest change of a colour value (0: the plain pattern).
  NoisyCamera(Options options, int amplitude, uint64_t seed);

  bool grab(uint32_t timeMs, QImage& picture) override;

 private:
  std::array<int16_t, 256> change_{};  // random byte -> change of a colour value
  uint64_t state_;                     // xorshift state
};

// The noisy camera as the only device, of `size`, on `clock`.
class NoisyDevices : public ovvideo::DeviceSource {
 public:
  NoisyDevices(platform::Clock& clock, QSize size, int amplitude)
      : clock_(clock), size_(size), amplitude_(amplitude) {}

  platform::Clock& clock() override { return clock_; }
  std::vector<QString> deviceNames() override;
  std::unique_ptr<ovvideo::VideoDevice> open(std::size_t index) override;

 private:
  platform::Clock& clock_;
  QSize size_;
  int amplitude_;
  uint64_t opened_ = 0;
};

}  // namespace benchsupport
