// The JPEG library's operation as the panel calls it: 8-bit zero-terminated file names.
#pragma once

#include <cstdint>

// Reads an uncompressed 24-bit BMP file and writes it as a JPEG file at the given quality
// (1..100; the panel passes 100). Non-zero on success. On failure no JPEG file is left under the
// target name (an existing file there is kept as it was).
int32_t Bitmap2Jpeg(const char* bmpPath, const char* jpegPath, int32_t quality);
