// Plays the message appended to this program in a window of its own: the picture's class size,
// titled with the file name (a QApplication must exist). Returns the program's exit code: 0 when
// the message played to its end or the window was closed, 1 (with a line on stderr) when it cannot
// be read or played.
#pragma once

#include <QString>

#include <cstdint>

namespace player {

int PlayAttachedMessage(const QString& path, uint32_t headerOffset);

}  // namespace player
