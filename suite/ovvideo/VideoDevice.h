// One capture device as the capture library drives it: its name, the picture sizes it offers,
// its current size, its picture controls (brightness and the like) and a way to take the
// current picture. Two kinds exist: V4L2 webcams and the built-in test-pattern camera.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace ovvideo {

// A picture control of a device (a slider in the source dialog).
struct VideoControl {
  uint32_t id = 0;  // device's own id
  QString name;     // "Brightness", "Contrast", ...
  int minimum = 0;
  int maximum = 255;
  int step = 1;
  int defaultValue = 128;
  int value = 128;
};

// Why a device stopped or would not start, for the program to tell the user.
enum class DeviceFault {
  None,
  Busy,       // another program uses the camera
  Denied,     // the user may not open the camera
  Gone,       // the camera was unplugged
  NoPicture,  // the camera started but sends no picture
  Failed,     // any other failure of the device
};

class VideoDevice {
 public:
  virtual ~VideoDevice() = default;

  virtual QString name() const = 0;
  // Picture sizes the device offers (the format dialog lists them), in a stable order.
  virtual std::vector<QSize> sizes() const = 0;
  // The current picture size in pixels.
  virtual QSize size() const = 0;
  // Asks for a new picture size; false (size unchanged) when the device refuses it.
  virtual bool setSize(QSize size) = 0;

  // Starts and stops the device's picture stream; false when it cannot start.
  virtual bool start() = 0;
  virtual void stop() = 0;

  // The current picture at the current size (top row first), taken at `timeMs` on the
  // library's clock. False when no picture could be taken (the caller keeps the last one).
  virtual bool grab(uint32_t timeMs, QImage& picture) = 0;

  virtual std::vector<VideoControl> controls() const = 0;
  // Sets a control to `value` (clamped to its range); false for an unknown id or a refusal.
  virtual bool setControl(uint32_t id, int value) = 0;

  // True when the device can play this size.
  virtual bool supportsSize(QSize size) const {
    for (const QSize& offered : sizes()) {
      if (offered == size) return true;
    }
    return false;
  }

  // Flag word of the device (bit value 8: a DV device).
  virtual uint32_t deviceType() const { return 0; }

  // The size class the program is about to show (1 Small, 4 Big, 6 VGA, as the capture
  // component asks for them): a device with a choice of sizes takes the one that suits it best.
  // A device without a choice ignores it.
  virtual void preferSizeClass(int /*sizeClass*/) {}
  // Pictures per second wanted; a device with a choice of rates takes the nearest.
  virtual void setFrameRate(int /*perSecond*/) {}
  // What went wrong last (a start refused, a camera gone); None while all is well.
  virtual DeviceFault fault() const { return DeviceFault::None; }
  // The device's own time of the picture grab() returned last, in microseconds on a clock of
  // its own (for the spacing of recorded pictures); -1 for a device without picture times.
  virtual int64_t pictureTimeUs() const { return -1; }
};

}  // namespace ovvideo
