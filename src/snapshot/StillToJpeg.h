// A still picture (a BMP file) turned into a JPEG file: stills of 8, 16 or 32 bits per pixel are
// first rewritten as 24-bit BMP files in place, whole or not at all, since the JPEG library
// reads only those. Every header field is checked against the bytes of the file before a pixel
// is read, so a truncated or lying file is refused instead of read past its end.
#pragma once

#include <QByteArray>
#include <QString>

namespace snapshot {

// How a BMP file image stands for the JPEG path.
enum class StillCheck {
  Ready24,    // already uncompressed 24-bit: used as it is
  Converted,  // 8, 16 or 32 bits: converted to a 24-bit image
  FourBit,    // 4 bits per pixel: not handled
  Malformed,  // not a BMP image, an unsupported kind, or fields the bytes do not back
};

// Checks `file` (a whole BMP file) and, for 8, 16 and 32 bits, gives in `converted` the same
// picture as a 24-bit BMP file: a 14-byte file header, a 40-byte info header keeping the
// source's size, resolution and row order, and rows of blue, green, red padded to four bytes.
// `converted` is cleared unless the result is Converted.
StillCheck ConvertTo24Bit(const QByteArray& file, QByteArray& converted);

// What became of one still.
enum class StillJpegOutcome {
  Written,        // the JPEG file is written
  Unreadable,     // the still could not be read
  FourBit,        // a 4-bit still
  Malformed,      // see StillCheck::Malformed
  RewriteFailed,  // the 24-bit still could not be written; the still is as it was
  EncodeFailed,   // the JPEG library gave 0
};

// Writes the still `stillPath` as the JPEG file `jpegPath` at quality 100. A still of 8, 16 or
// 32 bits is replaced by its 24-bit form first (written beside it, then renamed over it).
StillJpegOutcome SaveStillAsJpeg(const QString& stillPath, const QString& jpegPath);

}  // namespace snapshot
