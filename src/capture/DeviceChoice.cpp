/*
 * Builds the device list from the capture library's two fixed-size tables, one of names and one of
 * identities, matched by position, and decides on it without keeping state: how many devices
 * count, which stored camera is found, whether the user must choose, the order in which cameras
 * are tried and which one is kept. The text helpers build the boxes for these decisions.
 */
#include "capture/DeviceChoice.h"

#include "outside/CaptureLibrary.h"

namespace capture {

namespace {

QStringList ReadEntries(int (*list)(char (*)[VDO_DEVICE_NAME_BYTES])) {
  // The zeroed table leaves every unwritten entry empty; the count is capped at the table size and
  // a negative count gives an empty list.
  char entries[VDO_MAX_DEVICES][VDO_DEVICE_NAME_BYTES] = {};
  const int count = list(entries);
  QStringList texts;
  for (int i = 0; i < count && i < VDO_MAX_DEVICES; ++i)
    texts.append(QString::fromLocal8Bit(entries[i]));
  return texts;
}

// The name doubles as identity, so the name-only overload still matches by name.
DeviceList ByNames(const QStringList& names) {
  DeviceList devices;
  for (const QString& name : names) devices.push_back({name, name});
  return devices;
}

}  // namespace

DeviceList ListCaptureDevices() {
  const QStringList names = ReadEntries(VdoGetDeviceInstalled);
  const QStringList ids = ReadEntries(VdoGetDeviceIdInstalled);
  DeviceList devices;
  for (qsizetype i = 0; i < names.size(); ++i)
    devices.push_back({names[i], i < ids.size() ? ids[i] : names[i]});
  return devices;
}

QStringList InstalledCaptureDevices() { return ReadEntries(VdoGetDeviceInstalled); }

QStringList DeviceNames(const DeviceList& devices) {
  QStringList names;
  for (const CaptureDevice& device : devices) names.append(device.name);
  return names;
}

int CountedDevices(const QStringList& installed) {
  const int all = static_cast<int>(installed.size());
  if (all > 1 && installed.last() == QLatin1String(outside::kBuiltInCameraName)) return all - 1;
  return all;
}

bool IsStandInCamera(const DeviceList& devices, int index) {
  return index >= 0 && index < static_cast<int>(devices.size()) &&
         devices[static_cast<std::size_t>(index)].name ==
             QLatin1String(outside::kBuiltInCameraName);
}

int FindDevice(const DeviceList& devices, const QString& id, const QString& name) {
  const int count = static_cast<int>(devices.size());
  // Identity wins over name; an empty identity or name skips its search.
  if (!id.isEmpty()) {
    for (int i = 0; i < count; ++i)
      if (devices[static_cast<std::size_t>(i)].id == id) return i;
  }
  if (!name.isEmpty()) {
    for (int i = 0; i < count; ++i)
      if (devices[static_cast<std::size_t>(i)].name == name) return i;
  }
  return -1;
}

bool NeedsDeviceChoice(const DeviceList& devices, const QString& storedId,
                       const QString& storedName) {
  if (CountedDevices(DeviceNames(devices)) <= 1) return false;
  return FindDevice(devices, storedId, storedName) < 0;
}

bool NeedsDeviceChoice(const QStringList& installed, const QString& storedName) {
  return NeedsDeviceChoice(ByNames(installed), QString(), storedName);
}

std::vector<int> StartOrder(int count, int wanted, int previous) {
  std::vector<int> order;
  auto add = [&](int index) {
    // Out-of-range and repeated indexes are dropped: count 3, wanted 2, previous 2 gives 2, 0, 1;
    // wanted -1, previous 1 gives 1, 0, 2.
    if (index < 0 || index >= count) return;
    for (int taken : order)
      if (taken == index) return;
    order.push_back(index);
  };
  add(wanted);
  add(previous);
  for (int i = 0; i < count; ++i) add(i);
  return order;
}

bool KeepsUnchosenCamera(const DeviceList& devices, int opened) {
  if (opened < 0 || opened >= static_cast<int>(devices.size())) return false;
  if (IsStandInCamera(devices, opened)) return false;
  return CountedDevices(DeviceNames(devices)) <= 1;
}

QString MissingCameraText(const QString& name) {
  return QStringLiteral("The video device \"%1\" was not found.").arg(name);
}

QString FallbackCameraText(const QString& failed, const QString& used) {
  return QStringLiteral("The video device \"%1\" could not be opened; \"%2\" is used instead.")
      .arg(failed, used);
}

QString CameraFaultText(const QString& name, int fault) {
  switch (fault) {
    case VDO_FAULT_BUSY:
      return QStringLiteral(
                 "The video device \"%1\" is in use by another program. Close that program or "
                 "choose another device.")
          .arg(name);
    case VDO_FAULT_DENIED:
      return QStringLiteral(
                 "You have no permission to use the video device \"%1\". Ask your administrator "
                 "to give you access to it (the \"video\" group), or choose another device.")
          .arg(name);
    case VDO_FAULT_GONE:
      return QStringLiteral("The video device \"%1\" has been disconnected.").arg(name);
    case VDO_FAULT_NOPICTURE:
      return QStringLiteral("The video device \"%1\" sends no picture.").arg(name);
    // Any other code gives an empty text.
    default:
      return {};
  }
}

bool StopsAtCameraFault(int fault) { return fault == VDO_FAULT_BUSY || fault == VDO_FAULT_DENIED; }

}  // namespace capture
