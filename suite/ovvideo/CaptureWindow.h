// The capture window: a child widget that shows the live picture of one device at the set frame
// rate (on the library's clock), scales it to the export size when export is on, hands frames
// and compressed pictures to the window that created it through posted messages, and runs the
// compressed and AVI recordings. Picture bits handed out in a message stay valid until that
// message has been handled.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "ovvideo/BitmapInfo.h"
#include "ovvideo/Recorder.h"
#include "ovvideo/VideoDevice.h"
#include "ovvideo/WorkingFile.h"
#include "platform/Clock.h"
#include "platform/MessageWindow.h"
#include "platform/Status.h"

namespace ovvideo {

class FrameKeeper;

class CaptureWindow : public QWidget {
  Q_OBJECT
 public:
  CaptureWindow(QWidget* parent, platform::WindowHandle notify, std::unique_ptr<VideoDevice> device,
                int deviceIndex, platform::Clock& clock);
  ~CaptureWindow() override;

  VideoDevice& device() { return *device_; }
  int deviceIndex() const { return deviceIndex_; }
  platform::WindowHandle notifyWindow() const { return notify_.data(); }

  // Starts the device and the live picture; false when the device does not start.
  bool startLive();
  bool connectDevice(bool on);
  bool isConnected() const { return connected_; }

  QSize deviceSize() const { return device_->size(); }
  bool setVideoSize(QSize size);
  void setExportSize(QSize size);
  QSize exportSize() const { return exportSize_; }
  void enableExport(bool on);
  bool exportEnabled() const { return exportOn_; }
  void enableStretch(bool on);
  bool stretchEnabled() const { return stretch_; }
  void setDisplayRate(int perSecond);
  int displayRate() const { return displayRate_; }
  void setFrameRate(int perSecond);
  int frameRate() const { return frameRate_; }
  void freeze(bool on);
  bool frozen() const { return frozen_; }
  void enableAudioStream(bool on) { audioStream_ = on; }
  bool audioStream() const { return audioStream_; }
  void enableVideoStream(bool on) { videoStream_ = on; }
  bool videoStream() const { return videoStream_; }
  bool setOverlay(bool on);

  // Size of the pictures handed out: the export size when export is on, else the device size.
  QSize pictureSize() const;
  BitmapInfoHeader videoFormat() const;
  BitmapInfoHeader exportFormat() const;

  // The picture as last shown (at the picture size); null before the first one.
  QImage currentPicture() const { return current_; }
  bool saveDib(const QString& path) const;

  // Where the working files go (default: the program folder) and an optional byte budget
  // standing for the free disk space.
  void setWorkingFolder(const QString& folder) { workingFolder_ = folder; }
  QString workingFolder() const { return workingFolder_; }
  void setDiskSpace(std::shared_ptr<DiskSpace> space) { space_ = std::move(space); }

  bool startCompressed(int frameRate, int quality);
  bool startAvi(int frameRate);
  bool stopRecording();
  bool recording() const;
  // Picture size of the running (or last) recording: the size of the bits of every 0x4029.
  QSize recordingSize() const { return recordSize_; }

  // The device size chosen in the format dialog: applied and reported to the owner window with
  // 0x4003 (new size), 0x400C (same size) or 0x4005 (refused).
  void chooseFormat(QSize size);

  // One beat of the live picture (the timer calls it; tests may too).
  void tick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateTimer();
  void fitToPicture();
  // Starts a recording made by `start` from the settings common to both kinds; false when the
  // live picture is off, a recording runs already, or `start` gives none.
  bool startRecording(
      int frameRate,
      const std::function<std::unique_ptr<Recorder>(const RecorderSettings&)>& start);
  void endRecording(bool success);
  // Shows (when due) and hands out one picture; `deviceTimeUs` is the device's own time of it,
  // -1 for a device without times (the library's clock is used then).
  void deliver(const QImage& picture, int64_t deviceTimeUs, uint32_t now);
  // Ends a recording and tells the owner once when the device has stopped by itself.
  void reportFault();
  void post(uint32_t msg, uintptr_t wParam, const std::shared_ptr<std::vector<uint8_t>>& bits);
  void postFormat(uint32_t msg, uintptr_t wParam, const BitmapInfoHeader& format);

  QPointer<platform::MessageWindow> notify_;  // null once that window is gone
  std::unique_ptr<VideoDevice> device_;
  int deviceIndex_;
  platform::Clock& clock_;
  std::unique_ptr<platform::Timer> timer_;
  FrameKeeper* keeper_;  // outlives the window until the last posted frame was handled

  bool started_ = false;
  bool connected_ = false;
  QSize exportSize_{176, 144};
  bool exportOn_ = false;
  bool stretch_ = false;
  int displayRate_ = 15;  // pictures shown per second
  int frameRate_ = 15;    // pictures taken per second
  bool frozen_ = false;
  bool audioStream_ = false;
  bool videoStream_ = false;
  bool overlay_ = false;
  uint32_t lastShown_ = 0;  // clock time of the last repaint
  bool shownOnce_ = false;
  QImage devicePicture_;           // last picture from the device
  QImage current_;                 // last picture at the picture size
  BitmapInfoHeader recordFormat_;  // format of the running recording

  QString workingFolder_;
  std::shared_ptr<DiskSpace> space_;
  std::unique_ptr<Recorder> recorder_;  // the running recording, compressed or AVI
  uint32_t recordStart_ = 0;            // clock time of the recording's first picture
  int64_t recordStartUs_ = -1;          // device time of its first picture (-1: none yet)
  bool faultReported_ = false;
  QSize recordSize_;
};

}  // namespace ovvideo
