// Where the capture library finds its devices and its clock. The system source lists the V4L2
// webcams by name, then the built-in test-pattern camera (the only device when
// CORVANA_DEVICES=builtin is set, or several with builtin:N); tests put a BuiltinDevices source
// with a manual clock and a test-pattern camera of the size they need in place. A source must
// outlive its use.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include "ovvideo/TestPatternCamera.h"
#include "ovvideo/VideoDevice.h"
#include "platform/Clock.h"

namespace ovvideo {

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // The clock the live picture and the recordings run on.
  virtual platform::Clock& clock() = 0;
  // Device names in the library's order (index = device index).
  virtual std::vector<QString> deviceNames() = 0;
  // A stable identity of each device, in the order of deviceNames(): what a program stores to
  // find the same camera again when names repeat or the order changes. A source whose devices
  // have nothing better is identified by their names.
  virtual std::vector<QString> deviceIds() { return deviceNames(); }
  // Opens device `index`; null when it does not exist or cannot be opened.
  virtual std::unique_ptr<VideoDevice> open(std::size_t index) = 0;
  // Why the last open() gave null (Failed when the source cannot tell).
  virtual DeviceFault openFault() const { return DeviceFault::Failed; }
};

// The identities of `count` built-in test-pattern cameras: "builtin:test-pattern" for the one
// camera, "builtin:test-pattern:1", ... for several (they have no hardware address; their place
// among them is theirs).
std::vector<QString> BuiltinCameraIds(int count);

// Only the test-pattern camera, opened with the options set here, on the given clock.
class BuiltinDevices : public DeviceSource {
 public:
  explicit BuiltinDevices(platform::Clock& clock = platform::systemClock()) : clock_(clock) {}
  platform::Clock& clock() override { return clock_; }
  std::vector<QString> deviceNames() override { return {TestPatternCamera::kName}; }
  std::vector<QString> deviceIds() override { return BuiltinCameraIds(1); }
  std::unique_ptr<VideoDevice> open(std::size_t index) override;

  TestPatternCamera::Options& testPattern() { return options_; }
  // The camera opened last (null before the first open or after it was destroyed elsewhere:
  // valid only while its capture window lives).
  TestPatternCamera* lastOpened() const { return lastOpened_; }

 private:
  platform::Clock& clock_;
  TestPatternCamera::Options options_;
  TestPatternCamera* lastOpened_ = nullptr;
};

// The machine's webcams, then the test-pattern camera; with CORVANA_DEVICES=builtin only the
// test-pattern camera, with builtin:N that many test-pattern cameras (with webcams: both).
class SystemDevices : public DeviceSource {
 public:
  platform::Clock& clock() override { return platform::systemClock(); }
  std::vector<QString> deviceNames() override;
  std::vector<QString> deviceIds() override;
  std::unique_ptr<VideoDevice> open(std::size_t index) override;
  DeviceFault openFault() const override { return openFault_; }

  // True when CORVANA_DEVICES=builtin (or builtin:N) asks for the built-in devices only.
  static bool builtinOnly();

 private:
  struct Webcam {
    QString name;
    QString path;
    QString id;
  };
  std::vector<Webcam> webcams();
  DeviceFault openFault_ = DeviceFault::Failed;
  // The test-pattern cameras listed after the webcams.
  static std::vector<QString> builtinNames();
};

// Names of `count` built-in test-pattern cameras: the plain name for one camera, the name with
// " 1", " 2", ... for several, so each can be told apart and chosen.
std::vector<QString> BuiltinCameraNames(int count);

// The source in use: the one set last, else the system source.
DeviceSource& deviceSource();
void setDeviceSource(DeviceSource* source);

}  // namespace ovvideo
