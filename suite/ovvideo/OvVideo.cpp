/*
 * Implements the capture library's flat call interface on top of CaptureWindow. VdoCreate picks a
 * device from the shared device source with chooseDevice, opens it, wraps it in a hidden
 * CaptureWindow and starts its live picture; that window's pointer is the handle every other call
 * takes. Handle calls check their arguments, clamp rates and sizes, and forward to the window or
 * its device. Dialog calls build a driver dialog, run it through the user-interaction service and
 * apply the result. lastFault is the only state shared across calls and is rewritten by each
 * VdoCreate.
 */
#include "ovvideo/OvVideo.h"

#include <QString>
#include <cstdlib>
#include <cstring>

#include "ovvideo/DeviceSource.h"
#include "ovvideo/DriverDialogs.h"
#include "platform/UserInteraction.h"

namespace ovvideo {

// calloc gives the zero-initialised block the header promises; a request of 0 bytes still asks for
// 1, so the caller gets a pointer it can free.
void* GlobalAlloc(std::size_t bytes) { return std::calloc(1, bytes == 0 ? 1 : bytes); }
void GlobalFree(void* block) { std::free(block); }

}  // namespace ovvideo

namespace {

// Returns an index into the device list or -1. Name mode (8) is checked before index mode (4), so
// a block with both set opens by name; with neither set, the first device is used.
int chooseDevice(const VdoCreateBlock& block, const std::vector<QString>& names,
                 const std::vector<QString>& ids) {
  if (names.empty()) return -1;
  const uint32_t flags = block.Flags;
  if (flags & VDO_MODE_NAME) {
    const QString wanted = block.DriverName ? QString::fromLocal8Bit(block.DriverName) : QString();
    // An identity first: it names one device even where two show the same name.
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
      // An empty wanted text never matches an identity, so a null DriverName skips this pass.
      if (!wanted.isEmpty() && ids[i] == wanted) return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == wanted) return static_cast<int>(i);
    }
    // The YUY2 start asks for a generic driver name; any device will do then.
    return (flags & 0x10000u) ? 0 : -1;
  }
  if (flags & VDO_MODE_INDEX) {
    // DeviceIndex is unsigned, so only the upper bound needs a check; with 3 devices, index 3
    // gives -1.
    return block.DeviceIndex < names.size() ? static_cast<int>(block.DeviceIndex) : -1;
  }
  return 0;
}

void* copyFormat(const ovvideo::BitmapInfoHeader& header, void* buffer, uint32_t size) {
  if (buffer == nullptr) {
    // A null buffer with a nonzero size is refused with null; only size 0 asks for a new block.
    if (size != 0) return nullptr;
    void* block = ovvideo::GlobalAlloc(sizeof header);
    if (block) std::memcpy(block, &header, sizeof header);
    return block;
  }
  // A short buffer gets only the first size bytes of the header; size 0 copies nothing but still
  // returns the buffer.
  std::memcpy(buffer, &header, std::min<std::size_t>(size, sizeof header));
  return buffer;
}

int lastFault = VDO_FAULT_NONE;  // of the last VdoCreate (called on the UI thread)

}  // namespace

int VdoFaultCode(ovvideo::DeviceFault fault) {
  switch (fault) {
    case ovvideo::DeviceFault::None:
      return VDO_FAULT_NONE;
    case ovvideo::DeviceFault::Busy:
      return VDO_FAULT_BUSY;
    case ovvideo::DeviceFault::Denied:
      return VDO_FAULT_DENIED;
    case ovvideo::DeviceFault::Gone:
      return VDO_FAULT_GONE;
    case ovvideo::DeviceFault::NoPicture:
      return VDO_FAULT_NOPICTURE;
    case ovvideo::DeviceFault::Failed:
      break;
  }
  // Failed, and any value outside the listed ones, maps to VDO_FAULT_FAILED.
  return VDO_FAULT_FAILED;
}

namespace {

bool validSize(int width, int height) {
  // Both sides must lie in 16..4096, the same bounds TestPatternCamera applies; 8 x 8 or 5000 x
  // 100 returns false.
  return width >= 16 && height >= 16 && width <= 4096 && height <= 4096;
}

}  // namespace

HCAPWND VdoCreate(const char*, uint32_t, int x, int y, int width, int height, QWidget* parent,
                  platform::WindowHandle notify, uint32_t, const VdoCreateBlock* block) {
  // Starts as FAILED so every early return, including a null block, leaves a reason for
  // VdoGetLastFault.
  lastFault = VDO_FAULT_FAILED;
  if (block == nullptr) return nullptr;
  ovvideo::DeviceSource& source = ovvideo::deviceSource();
  const int index = chooseDevice(*block, source.deviceNames(), source.deviceIds());
  // A block that names no existing device is reported as GONE.
  if (index < 0) {
    lastFault = VDO_FAULT_GONE;
    return nullptr;
  }
  std::unique_ptr<ovvideo::VideoDevice> device = source.open(static_cast<std::size_t>(index));
  if (!device) {
    lastFault = VdoFaultCode(source.openFault());
    return nullptr;
  }
  // Set before the window is built, so the size class is already in place when startLive runs.
  device->preferSizeClass(block->SizeClass);
  auto* window =
      new ovvideo::CaptureWindow(parent, notify, std::move(device), index, source.clock());
  // The window stays hidden until a caller shows it; width and height apply only when both are
  // positive, otherwise it keeps the size it was built with.
  window->hide();
  window->move(x, y);
  if (width > 0 && height > 0) window->resize(width, height);
  if (!window->startLive()) {
    // The window owns the device after the move, so the fault is read through it before the window
    // is deleted.
    lastFault = VdoFaultCode(window->device().fault());
    delete window;
    return nullptr;
  }
  // Only a window whose live picture started clears the fault.
  lastFault = VDO_FAULT_NONE;
  return window;
}

int VdoDestroy(HCAPWND h) {
  if (!h) return 0;
  delete h;
  return 1;
}

int VdoConnect(HCAPWND h, int connect) { return h && h->connectDevice(connect != 0); }

void* VdoGetVideoFormat(HCAPWND h, void* buffer, uint32_t size) {
  return h ? copyFormat(h->videoFormat(), buffer, size) : nullptr;
}
// The size is always that of one header, whatever format it describes.
uint32_t VdoGetVideoFormatSize(HCAPWND h) { return h ? sizeof(ovvideo::BitmapInfoHeader) : 0; }
void* VdoGetExportFormat(HCAPWND h, void* buffer, uint32_t size) {
  return h ? copyFormat(h->exportFormat(), buffer, size) : nullptr;
}
uint32_t VdoGetExportFormatSize(HCAPWND h) { return h ? sizeof(ovvideo::BitmapInfoHeader) : 0; }

int VdoSetVideoSize(HCAPWND h, int width, int height) {
  return h && validSize(width, height) && h->setVideoSize(QSize(width, height));
}
int VdoSetExportSize(HCAPWND h, int width, int height) {
  if (!h || !validSize(width, height)) return 0;
  h->setExportSize(QSize(width, height));
  return 1;
}
int VdoEnableExport(HCAPWND h, int on) {
  if (!h) return 0;
  h->enableExport(on != 0);
  return 1;
}
int VdoEnableStretch(HCAPWND h, int on) {
  if (!h) return 0;
  h->enableStretch(on != 0);
  return 1;
}
int VdoSetDisplayRate(HCAPWND h, uint32_t perSecond) {
  if (!h || perSecond == 0) return 0;
  // A rate of 0 is refused; larger rates are capped at 60, so 100 becomes 60.
  h->setDisplayRate(static_cast<int>(std::min<uint32_t>(perSecond, 60)));
  return 1;
}
int VdoSetFrameRate(HCAPWND h, uint32_t perSecond) {
  if (!h || perSecond == 0) return 0;
  h->setFrameRate(static_cast<int>(std::min<uint32_t>(perSecond, 60)));
  return 1;
}
int VdoFreeze(HCAPWND h, int on) {
  if (!h) return 0;
  h->freeze(on != 0);
  return 1;
}

int VdoIsDriverSequenceFine(HCAPWND h) { return h ? 1 : 0; }
uint32_t VdoGetDeviceType(HCAPWND h) { return h ? h->device().deviceType() : 0; }
// 352 x 288 is CIF and 176 x 144 is QCIF; the answer comes from the device's own size check.
int VdoIsSupportCIF(HCAPWND h) { return h && h->device().supportsSize(QSize(352, 288)); }
int VdoIsSupportQCIF(HCAPWND h) { return h && h->device().supportsSize(QSize(176, 144)); }

int VdoEnableAudioStream(HCAPWND h, int on) {
  if (!h) return 0;
  h->enableAudioStream(on != 0);
  return 1;
}
int VdoEnableVideoStream(HCAPWND h, int on) {
  if (!h) return 0;
  h->enableVideoStream(on != 0);
  return 1;
}

int VdoIsSupportShowSource(HCAPWND h) { return h ? 1 : 0; }
int VdoIsSupportShowFormat(HCAPWND h) { return h && !h->device().sizes().empty(); }
int VdoIsSupportShowDisplay(HCAPWND h) { return h ? 1 : 0; }

int VdoShowSource(HCAPWND h) {
  if (!h) return 0;
  ovvideo::SourceDialog dialog(h->device().name(), h->device().controls(), h->parentWidget());
  if (platform::userInteraction().runModal(dialog) != QDialog::Accepted) return 0;
  bool ok = true;
  for (const ovvideo::VideoControl& control : dialog.values()) {
    // setControl runs before ok is read, so every control is still applied after one fails; the
    // result is 0 when any of them failed.
    ok = h->device().setControl(control.id, control.value) && ok;
  }
  return ok ? 1 : 0;
}

int VdoShowFormat(HCAPWND h) {
  if (!h) return 0;
  // The device's current size is preselected in the list.
  ovvideo::FormatDialog dialog(h->device().sizes(), h->deviceSize(), h->parentWidget());
  if (platform::userInteraction().runModal(dialog) != QDialog::Accepted) return 0;
  const QSize chosen = dialog.chosenSize();
  // An invalid size (no row chosen) makes the call return 0 even though the user pressed OK.
  if (!chosen.isValid()) return 0;
  h->chooseFormat(chosen);
  return 1;
}

int VdoShowDisplay(HCAPWND h) {
  if (!h) return 0;
  ovvideo::DisplayDialog dialog(h->displayRate(), h->parentWidget());
  if (platform::userInteraction().runModal(dialog) != QDialog::Accepted) return 0;
  h->setDisplayRate(dialog.displayRate());
  return 1;
}

int VdoFileSaveDIB(HCAPWND h, const char* path) {
  return h && path && h->saveDib(QString::fromLocal8Bit(path));
}

int VdoOverlay(HCAPWND h, int on) { return h && h->setOverlay(on != 0); }

int VdoRecord(HCAPWND h, uint32_t frameRate, uint32_t quality) {
  if (!h || frameRate == 0) return 0;
  // frameRate is capped at 60 and quality at 100; a frame rate of 0 was refused above.
  return h->startCompressed(static_cast<int>(std::min<uint32_t>(frameRate, 60)),
                            static_cast<int>(std::min<uint32_t>(quality, 100)));
}

int VdoRecordAVI(HCAPWND h, uint32_t frameRate) {
  if (!h || frameRate == 0) return 0;
  return h->startAvi(static_cast<int>(std::min<uint32_t>(frameRate, 60)));
}

int VdoStop(HCAPWND h) { return h && h->stopRecording(); }

int VdoGetConnectIndex(HCAPWND h) { return h ? h->deviceIndex() : -1; }

namespace {

int writeEntries(const std::vector<QString>& names, char (*entries)[VDO_DEVICE_NAME_BYTES]) {
  // At most VDO_MAX_DEVICES names are written and counted, so the result never exceeds 10; a null
  // entries array only counts.
  const int count = static_cast<int>(std::min<std::size_t>(names.size(), VDO_MAX_DEVICES));
  if (entries) {
    for (int i = 0; i < count; ++i) {
      const QByteArray name = names[static_cast<std::size_t>(i)].toLocal8Bit();
      const std::size_t n =
          std::min<std::size_t>(static_cast<std::size_t>(name.size()), VDO_DEVICE_NAME_BYTES - 1);
      std::memcpy(entries[i], name.constData(), n);
      entries[i][n] = '\0';
    }
  }
  return count;
}

}  // namespace

int VdoGetDeviceInstalled(char (*entries)[VDO_DEVICE_NAME_BYTES]) {
  return writeEntries(ovvideo::deviceSource().deviceNames(), entries);
}

int VdoGetDeviceIdInstalled(char (*entries)[VDO_DEVICE_NAME_BYTES]) {
  return writeEntries(ovvideo::deviceSource().deviceIds(), entries);
}

int VdoGetLastFault() { return lastFault; }

int VdoSetWorkingFolder(HCAPWND h, const char* folder) {
  if (!h || !folder) return 0;
  h->setWorkingFolder(QString::fromLocal8Bit(folder));
  return 1;
}

int VdoSetDiskSpace(HCAPWND h, int64_t bytes) {
  if (!h) return 0;
  // A negative byte count removes the budget (null); 0 sets a budget of zero bytes.
  h->setDiskSpace(bytes < 0 ? nullptr : std::make_shared<ovvideo::DiskSpace>(bytes));
  return 1;
}
