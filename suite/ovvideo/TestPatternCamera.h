// The built-in camera: draws colour bars with a moving square and the picture's time, at any
// size it is asked to play, and refuses the sizes it is told to refuse. A machine without a
// webcam records from it, and the tests use it to play every device size the library handles.
#pragma once

#include <QSize>
#include <QString>
#include <vector>

#include "ovvideo/VideoDevice.h"

namespace ovvideo {

class TestPatternCamera : public VideoDevice {
 public:
  static constexpr const char* kName = "Corvana Test Pattern Camera";

  struct Options {
    QSize size{320, 240};        // picture size when opened
    std::vector<QSize> refused;  // sizes setSize() refuses
    // Sizes offered in the format dialog; the current size is always accepted as well.
    std::vector<QSize> offered{{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};
    bool startFails = false;                    // start() fails (a device that cannot start)
    QString name = QString::fromLatin1(kName);  // the name the camera gives itself
  };

  // Control ids of the pattern.
  static constexpr uint32_t kBrightness = 1;
  static constexpr uint32_t kContrast = 2;
  static constexpr uint32_t kSaturation = 3;

  TestPatternCamera();
  explicit TestPatternCamera(Options options);

  QString name() const override { return options_.name; }
  std::vector<QSize> sizes() const override;
  QSize size() const override { return size_; }
  bool setSize(QSize size) override;
  bool supportsSize(QSize size) const override;
  bool start() override;
  void stop() override { running_ = false; }
  bool grab(uint32_t timeMs, QImage& picture) override;
  std::vector<VideoControl> controls() const override { return controls_; }
  bool setControl(uint32_t id, int value) override;

  // Draws the pattern for time `timeMs` at `size` with the given control values (0..255,
  // 128 neutral); the same arguments always give the same picture.
  static QImage pattern(QSize size, uint32_t timeMs, int brightness = 128, int contrast = 128,
                        int saturation = 128);

 private:
  int controlValue(uint32_t id) const;

  Options options_;
  QSize size_;
  bool running_ = false;
  std::vector<VideoControl> controls_;
};

}  // namespace ovvideo
