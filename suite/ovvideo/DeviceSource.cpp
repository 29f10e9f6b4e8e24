#include "ovvideo/DeviceSource.h"

#include <QByteArray>
#include <atomic>

#include "ovvideo/V4l2Camera.h"

namespace ovvideo {

std::unique_ptr<VideoDevice> BuiltinDevices::open(std::size_t index) {
  if (index != 0) return nullptr;
  auto camera = std::make_unique<TestPatternCamera>(options_);
  lastOpened_ = camera.get();
  return camera;
}

bool SystemDevices::builtinOnly() {
  return qgetenv("CORVANA_DEVICES").trimmed().toLower() == "builtin";
}

std::vector<SystemDevices::Webcam> SystemDevices::webcams() {
  std::vector<Webcam> list;
  if (builtinOnly()) return list;
  for (const V4l2Camera::Found& found : V4l2Camera::list()) list.push_back({found.name, found.path});
  return list;
}

std::vector<QString> SystemDevices::deviceNames() {
  std::vector<QString> names;
  for (const Webcam& cam : webcams()) names.push_back(cam.name);
  names.push_back(TestPatternCamera::kName);
  return names;
}

std::unique_ptr<VideoDevice> SystemDevices::open(std::size_t index) {
  const std::vector<Webcam> cams = webcams();
  if (index < cams.size()) return V4l2Camera::open(cams[index].path);
  if (index == cams.size()) return std::make_unique<TestPatternCamera>();
  return nullptr;
}

namespace {
std::atomic<DeviceSource*> installed{nullptr};
}

DeviceSource& deviceSource() {
  if (DeviceSource* source = installed.load()) return *source;
  static SystemDevices system;
  return system;
}

void setDeviceSource(DeviceSource* source) { installed.store(source); }

}  // namespace ovvideo
