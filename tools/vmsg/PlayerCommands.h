// The vmsg commands that show a message's pictures: "frame" writes picture N as a 24-bit BMP,
// decoded the way the player does it (from the nearest picture that needs no predecessor), and
// "play" plays the message in a window with the same player as the self-playing stub.
// Result: the process exit code (0 ok, 1 failed, 2 bad usage).
#pragma once

#include <QImage>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/Status.h"

namespace vmsg {

// Decodes picture `index` (0-based) of a message held in memory into a 24-bit image.
platform::Status DecodeMessagePicture(std::span<const uint8_t> file, uint32_t index,
                                      QImage& picture);

// Each takes the whole argument list (its name first).
int RunFrame(const QStringList& arguments, std::FILE* out, std::FILE* err);
int RunPlay(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
