// Whether the panel must ask which capture device to use. The built-in test-pattern camera that
// the capture library lists after the real webcams is a fallback, not a device of the user's:
// one webcam and the test pattern need no choice. Several test-pattern cameras asked for on
// purpose (CORVANA_DEVICES=builtin:N) carry numbered names and count like real devices.
#pragma once

#include <QString>
#include <QStringList>

namespace capture {

// The installed capture devices' names in the capture library's order (enumerated afresh).
QStringList InstalledCaptureDevices();

// The devices of `installed` that count for the choice: all but a trailing fallback camera.
int CountedDevices(const QStringList& installed);

// True when more than one counted device is installed and `storedName` is empty or names no
// installed device any more (a camera unplugged since the last run).
bool NeedsDeviceChoice(const QStringList& installed, const QString& storedName);

}  // namespace capture
