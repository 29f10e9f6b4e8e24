// The panel's camera choice: which camera live video opens, the fallback when the user's camera
// cannot be opened, the camera kept for the next start and the device list that shows it.
#include <QComboBox>

#include "app/vmailmain.h"
#include "capture/DeviceChoice.h"
#include "capture/capvideo/TCapVideo.h"
#include "outside/CaptureLibrary.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

HCAPWND TSKYVANE::StartCamera(int requestedSizeClass) {
  // Enumerated afresh: cameras come and go while the panel runs.
  const capture::DeviceList devices = capture::ListCaptureDevices();
  ShowDeviceList(devices);
  const bool chosen = !shell.DeviceId.isEmpty() || !shell.DeviceName.isEmpty();
  const int wanted = capture::FindDevice(devices, shell.DeviceId, shell.DeviceName);
  const int previous = capture::FindDevice(devices, shell.OpenDeviceId, QString());
  const int count = static_cast<int>(devices.size());
  // What did not open, for the box: the user's camera (listed or gone), else the first tried.
  QString failed;
  if (chosen && wanted < 0) failed = shell.DeviceName.isEmpty() ? shell.DeviceId : shell.DeviceName;
  for (const int index : capture::StartOrder(count, wanted, previous)) {
    const capture::CaptureDevice& device = devices[static_cast<std::size_t>(index)];
    // Opened by identity, so that a list changed since it was read cannot open another camera.
    const QByteArray id = device.id.toLocal8Bit();
    HCAPWND handle = CapVideo1->StartUp(VDO_MODE_NAME, requestedSizeClass, id.constData(),
                                        static_cast<unsigned>(index), Panel_Record);
    if (!handle) {
      // A camera that is there but busy or locked is the user's to free: said so, and no other
      // camera is started in its place.
      const int fault = VdoGetLastFault();
      if (failed.isEmpty() && capture::StopsAtCameraFault(fault)) {
        platform::userInteraction().messageBox(
            BoxOwner(), capture::CameraFaultText(device.name, fault),
            platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
        recording.StartFaultShown = true;
        break;
      }
      if (failed.isEmpty()) failed = device.name;
      continue;
    }
    shell.SelectedDevice = index;
    shell.OpenDeviceId = device.id;
    if (index == wanted || capture::KeepsUnchosenCamera(devices, index)) {
      shell.DeviceName = device.name;
      shell.DeviceId = device.id;
    } else {
      shell.DeviceName.clear();
      shell.DeviceId.clear();
    }
    if (!failed.isEmpty())
      platform::userInteraction().messageBox(
          BoxOwner(), capture::FallbackCameraText(failed, device.name),
          platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
    return handle;
  }
  // Nothing opened: no camera is kept that did not open.
  shell.SelectedDevice = -1;
  shell.DeviceName.clear();
  shell.DeviceId.clear();
  return nullptr;
}

void TSKYVANE::CapVideo1DeviceFault(QObject*) {
  const int index = ComboBoxSource->findData(shell.OpenDeviceId);
  const QString name = index >= 0 ? ComboBoxSource->itemText(index) : shell.OpenDeviceId;
  const QString text = capture::CameraFaultText(name, CapVideo1->LastDeviceFault());
  // A recording running on the camera has been ended and kept before this report; live video
  // goes off, and the list shows the cameras there are now.
  if (transport.VideoOn && !transport.Recording && !transport.Playing)
    TransparentButton_VideoClick(nullptr);
  ShowDeviceList(capture::ListCaptureDevices());
  SelectOpenDevice();
  UpdateDeviceListEnabled();
  platform::userInteraction().messageBox(BoxOwner(), text.isEmpty() ? platform::LoadStr(30) : text,
                                         platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | platform::MB_ICONWARNING);
}

void TSKYVANE::ComboBoxSourceDropDown(QObject*) {
  // The entry chosen stays chosen when it is still there.
  const QString selected = ComboBoxSource->currentData().toString();
  ShowDeviceList(capture::ListCaptureDevices());
  ComboBoxSource->setCurrentIndex(selected.isEmpty() ? -1 : ComboBoxSource->findData(selected));
  UpdateDeviceListEnabled();
}

void TSKYVANE::ShowDeviceList(const capture::DeviceList& devices) {
  bool same = ComboBoxSource->count() == static_cast<int>(devices.size());
  for (int i = 0; same && i < ComboBoxSource->count(); ++i) {
    const capture::CaptureDevice& device = devices[static_cast<std::size_t>(i)];
    same = ComboBoxSource->itemText(i) == device.name &&
           ComboBoxSource->itemData(i).toString() == device.id;
  }
  if (same) return;
  ComboBoxSource->clear();
  for (const capture::CaptureDevice& device : devices)
    ComboBoxSource->addItem(device.name, device.id);
  ComboBoxSource->setCurrentIndex(-1);
}

void TSKYVANE::SelectOpenDevice() {
  const int open = transport.VideoOn && recording.CaptureHandle
                       ? ComboBoxSource->findData(shell.OpenDeviceId)
                       : -1;
  ComboBoxSource->setCurrentIndex(open);
}

void TSKYVANE::UpdateDeviceListEnabled() {
  ComboBoxSource->setEnabled(ComboBoxSource->count() > 0 && !transport.Recording &&
                             !transport.Playing);
}

}  // namespace app
