// A webcam through V4L2, as UVC webcams are: memory-mapped streaming buffers, MJPEG or YUYV
// pictures, discrete sizes and frame intervals. A capture thread sleeps in poll until the
// driver has a picture, decodes it (CameraPicture) at the size the program shows, and keeps it
// with the driver's time stamp for grab(). For the size class asked, the camera takes a class
// size it offers itself, else the nearest larger size of its own, scaled with its shape kept.
// Busy, denied, unplugged and silent cameras are told apart (fault()).
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ovvideo/CameraPicture.h"
#include "ovvideo/VideoDevice.h"

namespace ovvideo {

class V4l2Camera : public VideoDevice {
 public:
  struct Found {
    QString name;  // card name; a second card of the same name gets " #2" and so on
    QString path;  // /dev/videoN
    QString id;    // stable identity, kept across plugging and reboots (see Identity)
  };

  // A size in a pixel format, as the driver offers it.
  struct Mode {
    uint32_t fourcc = 0;
    QSize size;
    std::vector<uint32_t> rates;  // whole pictures per second offered at this size
  };

  // The identity of the device node `path`: "v4l2:by-id/NAME" when a link in `byIdFolder`
  // (normally /dev/v4l/by-id) leads to it, else "v4l2:CARD@BUS" from the driver's card name
  // and bus address. A node number (/dev/videoN) changes with the order of plugging; these do
  // not.
  static QString Identity(const QString& byIdFolder, const QString& path, const QString& card,
                          const QString& bus);

  // The colour cameras of the machine (capture nodes with MJPEG or YUYV; metadata and
  // infrared nodes are left out), ordered by name, then by path.
  static std::vector<Found> list();
  // Opens the camera at `path`; null when it is not a colour camera or cannot be opened, with
  // the reason in `fault` (Denied, Busy, Gone or Failed).
  static std::unique_ptr<V4l2Camera> open(const QString& path, DeviceFault* fault = nullptr);

  // The driver's mode that gives pictures of the class size `shown`: the size itself when
  // offered (MJPEG before YUYV), else the smallest larger one (a picture scaled down keeps its
  // detail), else the largest. Null when `modes` is empty.
  static const Mode* ModeFor(const std::vector<Mode>& modes, QSize shown);
  // The sizes a program of size classes shows for `sizeClass` (1 Small, 4 Big, 6 VGA, and the
  // library's other codes of each class), the preferred first.
  static std::vector<QSize> ClassSizes(int sizeClass);

  ~V4l2Camera() override;

  QString name() const override { return name_; }
  // The class sizes this camera gives (its own, or scaled from its own).
  std::vector<QSize> sizes() const override;
  QSize size() const override { return shown_; }
  bool setSize(QSize size) override;
  bool start() override;
  void stop() override;
  bool grab(uint32_t timeMs, QImage& picture) override;
  std::vector<VideoControl> controls() const override { return controls_; }
  bool setControl(uint32_t id, int value) override;
  void preferSizeClass(int sizeClass) override;
  void setFrameRate(int perSecond) override;
  DeviceFault fault() const override { return fault_.load(); }
  int64_t pictureTimeUs() const override { return pictureTime_; }

  // What the driver delivers now: pixel format, size and pictures per second.
  uint32_t captureFormat() const { return mode_.fourcc; }
  QSize captureSize() const { return mode_.size; }
  int captureRate() const { return rate_; }

  // Called on the capture thread with every picture and its driver time (microseconds).
  using PictureListener = std::function<void(const QImage&, int64_t timeUs)>;
  void setPictureListener(PictureListener listener) { listener_ = std::move(listener); }
  // How long the first picture may take before fault() says NoPicture (default 5 s; waited
  // for in poll, so a camera on another clock counts on that clock).
  void setFirstPictureTimeout(int ms) { firstPictureTimeoutMs_ = ms; }

 private:
  V4l2Camera(int fd, QString name, std::vector<Mode> modes);
  bool applyMode(QSize shown);
  bool startStream();
  void stopStream();
  void capture();
  void readControls();
  void setFault(DeviceFault fault) { fault_.store(fault); }

  int fd_ = -1;
  int wake_ = -1;  // eventfd that ends the capture thread's poll
  QString name_;
  std::vector<Mode> modes_;
  Mode mode_;
  QSize shown_;
  int wantedRate_ = 15;
  int rate_ = 0;
  std::vector<VideoControl> controls_;
  struct Mapped {
    void* start = nullptr;
    std::size_t length = 0;
  };
  std::vector<Mapped> buffers_;
  bool streaming_ = false;
  std::thread thread_;
  CameraPicture converter_;  // used by the capture thread only
  PictureListener listener_;
  int firstPictureTimeoutMs_ = 5000;
  std::atomic<DeviceFault> fault_{DeviceFault::None};

  // Pictures decoded and not yet taken (the newest few), guarded by lock_.
  struct Taken {
    QImage picture;
    int64_t timeUs;
  };
  std::mutex lock_;
  std::deque<Taken> pictures_;
  int64_t pictureTime_ = -1;
};

}  // namespace ovvideo
