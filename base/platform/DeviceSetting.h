// The CORVANA_DEVICES setting, read the same way by the capture, sound and mixer libraries:
// "builtin" uses only the built-in devices (one test-pattern camera, the built-in sound card and
// mixer); "builtin:N" does the same with N test-pattern cameras (1..10), so a device choice can
// be tried without hardware; "builtin:N:WxH" also gives the cameras that picture size when they
// open (a size class can then be tried without hardware: 176x144 small, 352x288 big, 640x480 VGA).
// "webcams" is "builtin" with the machine's webcams listed before the test-pattern camera (a
// webcam, or an emulated one, with the sound card and mixer built in).
// Letter case and surrounding blanks do not matter. A count that is not a number in range still
// means the built-in devices, with one camera.
#pragma once

#include <QSize>
#include <QString>

namespace platform {

struct DeviceSetting {
  bool builtinOnly = false;  // no hardware devices at all
  int builtinCameras = 1;    // test-pattern cameras listed when builtinOnly
  QSize builtinCameraSize;   // their picture size when opened; invalid: the camera's own default
  bool webcams = false;      // the machine's webcams are listed even so
};

inline constexpr int kMaxBuiltinCameras = 10;

// Interprets a value of the setting (tests); an empty text is "not set".
DeviceSetting ParseDeviceSetting(const QString& value);

// The setting of this process, read afresh on each call.
DeviceSetting CurrentDeviceSetting();

}  // namespace platform
