// A webcam through V4L2: listed by its card name, opened with libv4l2 so that every pixel
// format the driver offers arrives as RGB24, read without blocking (a picture that is not ready
// keeps the last one), with the driver's brightness, contrast, saturation, hue and gain controls.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "ovvideo/VideoDevice.h"

namespace ovvideo {

class V4l2Camera : public VideoDevice {
 public:
  struct Found {
    QString name;  // card name; a second card of the same name gets " #2" and so on
    QString path;  // /dev/videoN
    QString id;    // stable identity, kept across plugging and reboots (see Identity)
  };

  // The identity of the device node `path`: "v4l2:by-id/NAME" when a link in `byIdFolder`
  // (normally /dev/v4l/by-id) leads to it, else "v4l2:CARD@BUS" from the driver's card name
  // and bus address. A node number (/dev/videoN) changes with the order of plugging; these do
  // not.
  static QString Identity(const QString& byIdFolder, const QString& path, const QString& card,
                          const QString& bus);

  // The capture devices of the machine, ordered by name, then by path.
  static std::vector<Found> list();
  // Opens the device at `path`; null when it is not a capture device or cannot be opened.
  static std::unique_ptr<V4l2Camera> open(const QString& path);

  ~V4l2Camera() override;

  QString name() const override { return name_; }
  std::vector<QSize> sizes() const override { return sizes_; }
  QSize size() const override { return size_; }
  bool setSize(QSize size) override;
  bool start() override;
  void stop() override;
  bool grab(uint32_t timeMs, QImage& picture) override;
  std::vector<VideoControl> controls() const override { return controls_; }
  bool setControl(uint32_t id, int value) override;

 private:
  V4l2Camera(int fd, QString name);
  bool applyFormat(QSize size);
  void readControls();

  int fd_ = -1;
  QString name_;
  QSize size_;
  std::vector<QSize> sizes_;
  std::vector<VideoControl> controls_;
  std::vector<unsigned char> buffer_;
  bool running_ = false;
};

}  // namespace ovvideo
