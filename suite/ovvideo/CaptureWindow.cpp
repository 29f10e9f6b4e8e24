/*
 * Drives one device's live picture from a clock timer and hands its output to the notify window.
 * Each tick grabs the pictures that came in, scales them to the picture size, repaints when the
 * display rate and the owner's VM_TIMER answer allow, and posts frames. While a recording runs, it
 * also feeds each picture to the recorder and posts the result. Bits posted by address go to a
 * FrameKeeper that holds each buffer until its release message is handled. startLive or
 * connectDevice(true) must come first, since startRecording refuses while not connected.
 */
#include "ovvideo/CaptureWindow.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <deque>

#include "ovvideo/AviRecorder.h"
#include "ovvideo/CaptureMessages.h"
#include "ovvideo/CompressedRecorder.h"
#include "ovvideo/OvVideo.h"
#include "platform/ProgramFolder.h"

namespace ovvideo {

// Holds the picture bits of posted messages until each message has been handled: every frame
// message is followed by a release message to the keeper, and posted messages arrive in order.
class FrameKeeper : public platform::MessageWindow {
 public:
  // kRelease drops the oldest kept buffer; kRetire makes the keeper delete itself.
  static constexpr uint32_t kRelease = platform::WM_USER + 1;
  static constexpr uint32_t kRetire = platform::WM_USER + 2;

  FrameKeeper() {
    // Each keep() posts exactly one release, so buffers are dropped oldest first; the empty check
    // only guards a stray release.
    map().on(kRelease, [this](platform::Message&) {
      if (!frames_.empty()) frames_.pop_front();
    });
    // Retiring is itself posted, so it is handled after every release posted before it, and the
    // keeper then frees itself.
    map().on(kRetire, [this](platform::Message&) { deleteLater(); });
  }

  // The buffer is queued before its release is posted, so the release always finds it.
  void keep(std::shared_ptr<std::vector<uint8_t>> bits) {
    frames_.push_back(std::move(bits));
    platform::PostMessage(this, kRelease, 0, 0);
  }

  // The window is gone: the keeper ends once the messages posted before now are handled.
  void retire() { platform::PostMessage(this, kRetire, 0, 0); }

 private:
  std::deque<std::shared_ptr<std::vector<uint8_t>>> frames_;
};

// keeper_ is not owned here: it deletes itself after retire(). The timer stays off until
// updateTimer() runs.
CaptureWindow::CaptureWindow(QWidget* parent, platform::WindowHandle notify,
                             std::unique_ptr<VideoDevice> device, int deviceIndex,
                             platform::Clock& clock)
    : QWidget(parent),
      notify_(notify),
      device_(std::move(device)),
      deviceIndex_(deviceIndex),
      clock_(clock),
      timer_(clock.createTimer()),
      keeper_(new FrameKeeper),
      workingFolder_(platform::RunningProgramFolders().state) {
  // paintEvent fills the whole rectangle with black, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_->onTimer = [this] { tick(); };
  resize(device_->size());
}

// The timer stops first so that no tick runs during teardown, and a running recording still posts
// VM_COMPRESSEND with success. The keeper is retired last so that the buffers of frames already
// posted stay alive.
CaptureWindow::~CaptureWindow() {
  timer_->setEnabled(false);
  if (recording()) endRecording(true);
  device_->stop();
  keeper_->retire();
}

bool CaptureWindow::startLive() {
  if (!device_->start()) return false;
  started_ = true;
  connected_ = true;
  updateTimer();
  // Shows a first picture at once instead of waiting one interval.
  tick();
  return true;
}

// Disconnecting leaves the device started and only stops the timer, so reconnecting does not
// restart it. A running recording is ended before disconnecting.
bool CaptureWindow::connectDevice(bool on) {
  if (on == connected_) return true;
  if (on) {
    if (!started_ && !device_->start()) return false;
    started_ = true;
    connected_ = true;
  } else {
    if (recording()) endRecording(true);
    connected_ = false;
  }
  updateTimer();
  return true;
}

void CaptureWindow::updateTimer() {
  // Interval in ms is 1000 / frame rate, e.g. 15 per second gives 66 ms and 60 gives 16; it is
  // never below 1.
  timer_->setInterval(static_cast<uint32_t>(std::max(1, 1000 / std::max(1, frameRate_))));
  timer_->setEnabled(connected_);
}

bool CaptureWindow::setVideoSize(QSize size) {
  // The recording's size is fixed at its start, so the device size cannot change while it runs.
  if (recording()) return false;
  if (!device_->setSize(size)) return false;
  // Drops the picture of the old size; tick() delivers nothing until the device gives a new one.
  devicePicture_ = QImage();
  fitToPicture();
  return true;
}

void CaptureWindow::setExportSize(QSize size) {
  // Sizes under 16 in either direction are ignored and the old export size stays.
  if (size.width() < 16 || size.height() < 16) return;
  exportSize_ = size;
  if (exportOn_) fitToPicture();
}

void CaptureWindow::enableExport(bool on) {
  if (on == exportOn_) return;
  exportOn_ = on;
  fitToPicture();
}

void CaptureWindow::enableStretch(bool on) {
  stretch_ = on;
  update();
}

void CaptureWindow::fitToPicture() {
  // When stretching, the widget keeps its size and paintEvent scales the picture into it.
  if (!stretch_) resize(pictureSize());
  update();
}

void CaptureWindow::setDisplayRate(int perSecond) { displayRate_ = std::clamp(perSecond, 1, 60); }

void CaptureWindow::setFrameRate(int perSecond) {
  frameRate_ = std::clamp(perSecond, 1, 60);
  device_->setFrameRate(frameRate_);
  updateTimer();
}

void CaptureWindow::freeze(bool on) {
  frozen_ = on;
  update();
}

bool CaptureWindow::setOverlay(bool on) {
  // No device here draws its own overlay; turning it off always succeeds.
  overlay_ = false;
  return !on;
}

QSize CaptureWindow::pictureSize() const { return exportOn_ ? exportSize_ : device_->size(); }

BitmapInfoHeader CaptureWindow::videoFormat() const {
  return MakeBitmapInfo(device_->size().width(), device_->size().height());
}

BitmapInfoHeader CaptureWindow::exportFormat() const {
  return MakeBitmapInfo(exportSize_.width(), exportSize_.height());
}

// Saves the picture as last shown; false when none has been shown yet.
bool CaptureWindow::saveDib(const QString& path) const {
  if (current_.isNull()) return false;
  return current_.save(path, "BMP");
}

bool CaptureWindow::recording() const { return recorder_ && recorder_->running(); }

void CaptureWindow::post(uint32_t msg, uintptr_t wParam,
                         const std::shared_ptr<std::vector<uint8_t>>& bits) {
  // lParam is the address of the buffer's data; keeping the buffer holds that address valid until
  // the owner has handled the message.
  platform::PostMessage(notify_.data(), msg, wParam, reinterpret_cast<intptr_t>(bits->data()));
  keeper_->keep(bits);
}

void CaptureWindow::postFormat(uint32_t msg, uintptr_t wParam, const BitmapInfoHeader& format) {
  // The header is copied to the heap so that the address posted stays valid after this returns.
  auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof format);
  std::memcpy(bytes->data(), &format, sizeof format);
  post(msg, wParam, bytes);
}

bool CaptureWindow::startCompressed(int frameRate, int quality) {
  // The lambda takes quality by reference; startRecording calls it before returning, so the
  // reference is still live.
  return startRecording(frameRate, [&](const RecorderSettings& common) {
    auto recorder = std::make_unique<CompressedRecorder>();
    CompressedRecorder::Settings settings;
    static_cast<RecorderSettings&>(settings) = common;
    settings.quality = quality;
    return recorder->start(settings) ? std::unique_ptr<Recorder>(std::move(recorder)) : nullptr;
  });
}

bool CaptureWindow::startAvi(int frameRate) {
  return startRecording(frameRate, [](const RecorderSettings& settings) {
    auto recorder = std::make_unique<AviRecorder>();
    return recorder->start(settings) ? std::unique_ptr<Recorder>(std::move(recorder)) : nullptr;
  });
}

bool CaptureWindow::startRecording(
    int frameRate, const std::function<std::unique_ptr<Recorder>(const RecorderSettings&)>& start) {
  if (!connected_ || recording()) return false;
  // This also changes the live timer and the device's rate, not only the recording.
  setFrameRate(frameRate);
  // Fixed for the whole recording; deliver scales later pictures to it if export settings change.
  recordSize_ = pictureSize();
  RecorderSettings settings;
  settings.folder = workingFolder_;
  settings.size = recordSize_;
  settings.frameRate = frameRate_;
  settings.audio = audioStream_;
  settings.space = space_;
  recorder_ = start(settings);
  if (!recorder_) return false;
  recordFormat_ = MakeBitmapInfo(recordSize_.width(), recordSize_.height());
  recordStart_ = clock_.tickCount();
  // -1 marks no device time seen yet, so the first timed picture becomes the recording's time 0.
  recordStartUs_ = -1;
  postFormat(VM_COMPRESSBEGIN, sizeof(BitmapInfoHeader), recordFormat_);
  tick();  // the first picture at time 0
  return true;
}

bool CaptureWindow::stopRecording() {
  if (!recording()) return false;
  endRecording(true);
  return true;
}

// The result is 1 only when asked to succeed, no write failed and finish() succeeded.
// VM_COMPRESSEND is posted even when no recorder exists.
void CaptureWindow::endRecording(bool success) {
  bool ok = success;
  if (recorder_) {
    ok = ok && !recorder_->writeFailed();
    if (!recorder_->finish()) ok = false;
    recorder_.reset();
  }
  platform::PostMessage(notify_.data(), VM_COMPRESSEND, ok ? 1 : 0, 0);
}

void CaptureWindow::reportFault() {
  const DeviceFault fault = device_->fault();
  // faultReported_ is never cleared, so a window reports at most one fault.
  if (fault == DeviceFault::None || faultReported_) return;
  faultReported_ = true;
  // What was recorded up to here is kept: the recording ends as on a stop.
  if (recording()) endRecording(true);
  platform::PostMessage(notify_.data(), VM_DEVICEFAULT, static_cast<uintptr_t>(VdoFaultCode(fault)),
                        0);
}

void CaptureWindow::tick() {
  if (!connected_) return;
  reportFault();
  const uint32_t now = clock_.tickCount();
  // Every picture that came since the last beat, each with the device's time; a device without
  // times gives its current picture once per beat.
  QImage picture;
  bool fresh = false;
  // A timed device yields every picture since the last beat, each delivered with its own time. An
  // untimed device stops the loop after one picture, which is delivered below.
  while (device_->grab(now, picture)) {
    fresh = true;
    devicePicture_ = picture;
    const int64_t timeUs = device_->pictureTimeUs();
    if (timeUs < 0) break;
    deliver(devicePicture_, timeUs, now);
  }
  if (devicePicture_.isNull()) return;
  // For a timed device whose pictures were all delivered in the loop, nothing more is done.
  if (device_->pictureTimeUs() >= 0) {
    // A timed device whose picture has not changed: shown again when due, not handed out.
    if (!fresh) deliver(devicePicture_, -2, now);
    return;
  }
  // An untimed device's current picture is handed out on every beat, even if unchanged.
  deliver(devicePicture_, -1, now);
}

void CaptureWindow::deliver(const QImage& picture, int64_t deviceTimeUs, uint32_t now) {
  const QSize size = pictureSize();
  QImage out = picture.size() == size
                   ? picture
                   : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

  if (!frozen_) {
    // Repaint spacing is 1000 / display rate ms. With 15 per second and the last repaint at 1000,
    // the picture at 1065 is due, since 1065 − 1000 + 1 = 66 ≥ 66. Unsigned subtraction keeps this
    // right across clock wraparound.
    const uint32_t showEvery = static_cast<uint32_t>(1000 / std::max(1, displayRate_));
    const bool due = !shownOnce_ || now - lastShown_ + 1 >= showEvery;
    // The owner answers synchronously; a non-zero result skips this repaint, and lastShown_ stays,
    // so the next picture is due at once.
    if (due && platform::SendMessage(notify_.data(), VM_TIMER, 0, 0) == 0) {
      current_ = out;
      lastShown_ = now;
      shownOnce_ = true;
      update();
    }
  }

  if (deviceTimeUs == -2) return;  // shown only
  const bool isRecording = recording();
  // Frames are built when the video stream is on or a recording runs; a recording posts
  // VM_VIDEOFRAME even with the stream off.
  if (!videoStream_ && !isRecording) return;
  if (isRecording && out.size() != recordSize_) {
    out = out.scaled(recordSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  auto bits = std::make_shared<std::vector<uint8_t>>(DibRowBytes(out.width()) *
                                                     static_cast<std::size_t>(out.height()));
  ImageToDib(out, bits->data());
  post(VM_VIDEOFRAME, bits->size(), bits);
  if (!isRecording) return;

  // An untimed device uses clock ms since the start. A timed one uses device µs from its first
  // picture: first at 5,000,000 µs, next at 5,066,000 µs gives 66 ms.
  uint32_t timeMs = now - recordStart_;
  if (deviceTimeUs >= 0) {
    if (recordStartUs_ < 0) recordStartUs_ = deviceTimeUs;
    timeMs = static_cast<uint32_t>((deviceTimeUs - recordStartUs_) / 1000);
  }
  uint32_t compressedBytes = 0;
  const bool ok = !recorder_->writeFailed() &&
                  recorder_->addPicture(bits->data(), bits->size(), timeMs, compressedBytes);
  if (!ok) {
    // A failed write ends the recording with result 0, and no VM_COMPRESS is posted for this
    // picture.
    endRecording(false);
    return;
  }
  // lParam is the same uncompressed buffer as the frame message, kept a second time; wParam is the
  // compressed size.
  post(VM_COMPRESS, compressedBytes, bits);
}

// The same size answers VM_FORMATNOTCHANGE without touching the device; a refused size leaves the
// old one in place.
void CaptureWindow::chooseFormat(QSize size) {
  if (size == device_->size()) {
    postFormat(VM_FORMATNOTCHANGE, 0, videoFormat());
    return;
  }
  if (!setVideoSize(size)) {
    platform::PostMessage(notify_.data(), VM_VIDEOFORMATNOTSUPPORT, 0, 0);
    return;
  }
  postFormat(VM_VIDEOFORMATCHANGED, 0, videoFormat());
}

void CaptureWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (current_.isNull()) return;
  if (stretch_) {
    painter.drawImage(rect(), current_);
  } else {
    painter.drawImage(0, 0, current_);
  }
}

}  // namespace ovvideo
