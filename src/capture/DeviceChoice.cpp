#include "capture/DeviceChoice.h"

#include "outside/CaptureLibrary.h"

namespace capture {

QStringList InstalledCaptureDevices() {
  char entries[VDO_MAX_DEVICES][VDO_DEVICE_NAME_BYTES] = {};
  const int count = VdoGetDeviceInstalled(entries);
  QStringList names;
  for (int i = 0; i < count && i < VDO_MAX_DEVICES; ++i)
    names.append(QString::fromLocal8Bit(entries[i]));
  return names;
}

int CountedDevices(const QStringList& installed) {
  const int all = static_cast<int>(installed.size());
  if (all > 1 && installed.last() == QLatin1String(outside::kBuiltInCameraName)) return all - 1;
  return all;
}

bool NeedsDeviceChoice(const QStringList& installed, const QString& storedName) {
  if (CountedDevices(installed) <= 1) return false;
  return storedName.isEmpty() || !installed.contains(storedName);
}

}  // namespace capture
