// The vmsg commands of the AVI and JPEG libraries: "convert" turns an AVI into a message with a
// text progress bar driven by the converter's progress messages, "jpeg" turns a 24-bit BMP into a
// JPEG. Result: the process exit code (0 ok, 1 failed, 2 bad usage).
#pragma once

#include <QStringList>

#include <cstdio>

namespace vmsg {

// Each takes the whole argument list (its name first).
int RunConvert(const QStringList& arguments, std::FILE* out, std::FILE* err);
int RunJpeg(const QStringList& arguments, std::FILE* out, std::FILE* err);

}  // namespace vmsg
