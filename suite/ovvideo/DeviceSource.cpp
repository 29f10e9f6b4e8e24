/*
 * Lists and opens the capture devices and picks the source in use. SystemDevices reads the current
 * device setting on each call and puts webcams first, then the built-in cameras. Its names, ids
 * and open() all build that same order, so an index means one device while the setting and the
 * camera list stay the same. deviceSource() returns the installed source, else a function-static
 * SystemDevices.
 */
#include "ovvideo/DeviceSource.h"

#include <QByteArray>
#include <atomic>

#include "ovvideo/V4l2Camera.h"
#include "platform/DeviceSetting.h"

namespace ovvideo {

std::unique_ptr<VideoDevice> BuiltinDevices::open(std::size_t index) {
  // Only index 0 exists; the raw pointer is kept for tests and is not owned.
  if (index != 0) return nullptr;
  auto camera = std::make_unique<TestPatternCamera>(options_);
  lastOpened_ = camera.get();
  return camera;
}

std::vector<QString> BuiltinCameraNames(int count) {
  const QString base = QString::fromLatin1(TestPatternCamera::kName);
  // For count 2 the names are the plain name followed by " 1" and " 2"; 0 or 1 gives the plain
  // name alone.
  if (count <= 1) return {base};
  std::vector<QString> names;
  for (int i = 1; i <= count; ++i) names.push_back(base + u' ' + QString::number(i));
  return names;
}

std::vector<QString> BuiltinCameraIds(int count) {
  const QString base = QStringLiteral("builtin:test-pattern");
  if (count <= 1) return {base};
  std::vector<QString> ids;
  for (int i = 1; i <= count; ++i) ids.push_back(base + u':' + QString::number(i));
  return ids;
}

bool SystemDevices::builtinOnly() { return platform::CurrentDeviceSetting().builtinOnly; }

std::vector<QString> SystemDevices::builtinNames() {
  const platform::DeviceSetting setting = platform::CurrentDeviceSetting();
  return BuiltinCameraNames(setting.builtinOnly ? setting.builtinCameras : 1);
}

std::vector<SystemDevices::Webcam> SystemDevices::webcams() {
  std::vector<Webcam> list;
  const platform::DeviceSetting setting = platform::CurrentDeviceSetting();
  // Builtin-only without webcams lists no webcams at all.
  if (setting.builtinOnly && !setting.webcams) return list;
  for (const V4l2Camera::Found& found : V4l2Camera::list())
    list.push_back({found.name, found.path, found.id});
  return list;
}

std::vector<QString> SystemDevices::deviceNames() {
  std::vector<QString> names;
  for (const Webcam& cam : webcams()) names.push_back(cam.name);
  for (const QString& name : builtinNames()) names.push_back(name);
  return names;
}

std::vector<QString> SystemDevices::deviceIds() {
  std::vector<QString> ids;
  for (const Webcam& cam : webcams()) ids.push_back(cam.id);
  const platform::DeviceSetting setting = platform::CurrentDeviceSetting();
  for (const QString& id : BuiltinCameraIds(setting.builtinOnly ? setting.builtinCameras : 1))
    ids.push_back(id);
  return ids;
}

std::unique_ptr<VideoDevice> SystemDevices::open(std::size_t index) {
  const std::vector<Webcam> cams = webcams();
  // Reset before every open; V4l2Camera::open may overwrite it through the pointer.
  openFault_ = DeviceFault::Failed;
  if (index < cams.size()) return V4l2Camera::open(cams[index].path, &openFault_);
  const std::vector<QString> builtin = builtinNames();
  // Here index is at least the webcam count, so the subtraction does not wrap: with 2 webcams,
  // index 3 opens the second built-in camera.
  if (index - cams.size() >= builtin.size()) return nullptr;
  TestPatternCamera::Options options;
  options.name = builtin[index - cams.size()];
  const QSize size = platform::CurrentDeviceSetting().builtinCameraSize;
  // Only a valid configured size replaces the option's default.
  if (size.isValid()) options.size = size;
  return std::make_unique<TestPatternCamera>(std::move(options));
}

namespace {
// Null means no source is installed and the system source is used.
std::atomic<DeviceSource*> installed{nullptr};
}

DeviceSource& deviceSource() {
  if (DeviceSource* source = installed.load()) return *source;
  static SystemDevices system;
  return system;
}

void setDeviceSource(DeviceSource* source) { installed.store(source); }

}  // namespace ovvideo
