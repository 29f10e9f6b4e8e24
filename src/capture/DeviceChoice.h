// Which capture device the panel uses. The built-in test-pattern camera that the capture library
// lists after the real webcams is a stand-in, not a device of the user's: one webcam and the test
// pattern need no choice, and the stand-in is kept as the user's camera only when the user chose
// it. Several test-pattern cameras asked for on purpose (CORVANA_DEVICES=builtin:N) carry
// numbered names and count like real devices. A camera is found again by its stable identity
// first and by its shown name second (settings written before identities were kept).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace capture {

// One installed capture device: the name shown to the user and its stable identity.
struct CaptureDevice {
  QString name;
  QString id;
};
using DeviceList = std::vector<CaptureDevice>;

// The installed capture devices in the capture library's order (enumerated afresh).
DeviceList ListCaptureDevices();
// Their names only.
QStringList InstalledCaptureDevices();
QStringList DeviceNames(const DeviceList& devices);

// The devices of `installed` that count for the choice: all but a trailing stand-in camera.
int CountedDevices(const QStringList& installed);

// Whether device `index` is the built-in stand-in camera (not one the user plugged in).
bool IsStandInCamera(const DeviceList& devices, int index);

// The index of the device with identity `id`, else of the one named `name` (an empty text
// matches nothing); -1 when neither is installed.
int FindDevice(const DeviceList& devices, const QString& id, const QString& name);

// True when more than one counted device is installed and the stored camera is not set or is
// not installed any more (a camera unplugged since the last run).
bool NeedsDeviceChoice(const DeviceList& devices, const QString& storedId,
                       const QString& storedName);
bool NeedsDeviceChoice(const QStringList& installed, const QString& storedName);

// The order in which live video tries the `count` devices: `wanted` first, then `previous` (the
// camera in use before), then the others in list order. An index outside the list is skipped.
std::vector<int> StartOrder(int count, int wanted, int previous);

// Whether the camera at `opened` becomes the camera the panel keeps for the next start, when
// it opened without being the user's choice (`chosen`: picked in the dialog or the list, or the
// stored camera). The stand-in is never kept unchosen, so a webcam plugged in later is used;
// nor is one of several counted devices, so the next start asks.
bool KeepsUnchosenCamera(const DeviceList& devices, int opened);

// The boxes of the camera choice (the string table has no text for these).
QString MissingCameraText(const QString& name);                          // before the device dialog
QString FallbackCameraText(const QString& failed, const QString& used);  // another camera runs
// Why the camera `name` does not run, for a fault code of the capture library (VDO_FAULT_BUSY,
// _DENIED, _GONE, _NOPICTURE); empty for a fault the user can do nothing about by name.
QString CameraFaultText(const QString& name, int fault);
// True for a start fault that is the user's to resolve (the camera is there but busy or locked):
// no other camera is started in its place.
bool StopsAtCameraFault(int fault);

}  // namespace capture
