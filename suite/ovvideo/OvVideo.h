// The capture library's operations, called by the capture component and by the panel (the
// device list). A capture window handle names one open device with its live picture; every
// operation taking a handle returns false / 0 / null for a null handle. Reports reach the
// window given at creation as posted messages (see CaptureMessages.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include <QWidget>

#include "ovvideo/CaptureWindow.h"
#include "ovvideo/WorkingFileNames.h"
#include "platform/MessageWindow.h"

using HCAPWND = ovvideo::CaptureWindow*;

// The creation block read by VdoCreate. Fields keep their order; the two text pointers are
// pointer-sized on this platform (so the block is larger than 7 x 32 bits here).
struct VdoCreateBlock {
  uint32_t Flags = 0;                // start mode OR 0xC0010
  uint32_t DeviceIndex = 0;          // mode 4: index in the device list
  uint32_t FourCC = 0;               // mode 0x10018: YUY2
  const char* DriverName = nullptr;  // mode 8 (and 0x10018): device chosen by name
  const char* CallerName = nullptr;  // mode 2: who is starting
  int32_t SizeClass = 0;             // requested size class: a webcam takes its nearest size
  int32_t SuggestFormat = 0;         // format code (not read by the library)
};

inline constexpr uint32_t VDO_MODE_DEFAULT = 1;
inline constexpr uint32_t VDO_MODE_CALLER = 2;
inline constexpr uint32_t VDO_MODE_INDEX = 4;
inline constexpr uint32_t VDO_MODE_NAME = 8;
inline constexpr uint32_t VDO_MODE_NO_FOURCC = 0x10001;
inline constexpr uint32_t VDO_MODE_YUY2 = 0x10018;
inline constexpr uint32_t VDO_FLAGS_BASE = 0xC0010;
inline constexpr uint32_t VDO_FOURCC_YUY2 = 0x32595559;
inline constexpr const char* VDO_YUY2_DRIVER = "Generic YUY2 Video Capture Driver";
inline constexpr uint32_t VDO_DT_DV = 8;  // VdoGetDeviceType bit of a DV device

inline constexpr int VDO_MAX_DEVICES = 10;
inline constexpr int VDO_DEVICE_NAME_BYTES = 320;

// Movable, zero-initialised memory blocks as handed out by VdoGetVideoFormat; freed by the caller.
namespace ovvideo {
void* GlobalAlloc(std::size_t bytes);
void GlobalFree(void* block);
}  // namespace ovvideo

// Creates the capture window as a hidden child of `parent` on the device the block names
// (mode 8: by name, an unknown name fails; mode 4: by index; 0x10018: the named driver or
// else the default device; otherwise the first device) and starts its live picture. Reports go
// to `notify`. Null when there is no such device or it does not start.
HCAPWND VdoCreate(const char* windowName, uint32_t style, int x, int y, int width, int height,
                  QWidget* parent, platform::WindowHandle notify, uint32_t id,
                  const VdoCreateBlock* block);
int VdoDestroy(HCAPWND h);
int VdoConnect(HCAPWND h, int connect);

// Null buffer and size 0: a new block from GlobalAlloc with the header (caller frees it).
// Otherwise copies up to `size` bytes of the header into `buffer` and returns it.
void* VdoGetVideoFormat(HCAPWND h, void* buffer, uint32_t size);
uint32_t VdoGetVideoFormatSize(HCAPWND h);
void* VdoGetExportFormat(HCAPWND h, void* buffer, uint32_t size);
uint32_t VdoGetExportFormatSize(HCAPWND h);

int VdoSetVideoSize(HCAPWND h, int width, int height);
int VdoSetExportSize(HCAPWND h, int width, int height);
int VdoEnableExport(HCAPWND h, int on);
int VdoEnableStretch(HCAPWND h, int on);
int VdoSetDisplayRate(HCAPWND h, uint32_t perSecond);
int VdoSetFrameRate(HCAPWND h, uint32_t perSecond);
int VdoFreeze(HCAPWND h, int on);

int VdoIsDriverSequenceFine(HCAPWND h);
uint32_t VdoGetDeviceType(HCAPWND h);
int VdoIsSupportCIF(HCAPWND h);
int VdoIsSupportQCIF(HCAPWND h);

int VdoEnableAudioStream(HCAPWND h, int on);
int VdoEnableVideoStream(HCAPWND h, int on);

int VdoIsSupportShowSource(HCAPWND h);
int VdoIsSupportShowFormat(HCAPWND h);
int VdoIsSupportShowDisplay(HCAPWND h);
// The modal driver dialogs; true when the user confirmed. A size chosen in the format dialog
// is reported later as 0x4003, 0x4005 or 0x400C.
int VdoShowSource(HCAPWND h);
int VdoShowFormat(HCAPWND h);
int VdoShowDisplay(HCAPWND h);

int VdoFileSaveDIB(HCAPWND h, const char* path);
int VdoOverlay(HCAPWND h, int on);

// Compressed recording into ovAviFile.dat (and ovAudio.dat while the audio stream is on):
// 0x4028 now, 0x4029 per picture, 0x402A at the end (wParam 0 when the disk filled up).
int VdoRecord(HCAPWND h, uint32_t frameRate, uint32_t quality);
// AVI recording into ovAVIFile.avi, with the same messages.
int VdoRecordAVI(HCAPWND h, uint32_t frameRate);
int VdoStop(HCAPWND h);
int VdoGetConnectIndex(HCAPWND h);

// Writes the names of up to 10 devices into entries of 320 bytes; returns how many there are.
int VdoGetDeviceInstalled(char (*entries)[VDO_DEVICE_NAME_BYTES]);
// The same for the devices' stable identities (what stays the same when a camera is plugged in
// again or the order changes), in the order of VdoGetDeviceInstalled. An identity also opens its
// device in mode VDO_MODE_NAME, where it is matched before the names.
int VdoGetDeviceIdInstalled(char (*entries)[VDO_DEVICE_NAME_BYTES]);

// Why the last VdoCreate returned null, or why a capture window stopped (VM_DEVICEFAULT):
// one of the VDO_FAULT_ codes.
inline constexpr int VDO_FAULT_NONE = 0;
inline constexpr int VDO_FAULT_BUSY = 1;       // another program uses the camera
inline constexpr int VDO_FAULT_DENIED = 2;     // the user may not open the camera
inline constexpr int VDO_FAULT_GONE = 3;       // the camera was unplugged
inline constexpr int VDO_FAULT_NOPICTURE = 4;  // the camera sends no picture
inline constexpr int VDO_FAULT_FAILED = 5;     // any other failure
int VdoGetLastFault();
// The VDO_FAULT_ code of a device fault.
int VdoFaultCode(ovvideo::DeviceFault fault);

// Extras of this library: the folder of the working files (default: the program folder) and a
// byte budget for them (negative: none), which stands for the free disk space.
int VdoSetWorkingFolder(HCAPWND h, const char* folder);
int VdoSetDiskSpace(HCAPWND h, int64_t bytes);
