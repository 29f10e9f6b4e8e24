/*
 * Converts the panel's 8-bit file names with Qt's local file-name decoding and passes them on to
 * BmpImage and JpegWriter.
 */
#include "plenjo/Plenjo.h"

#include "plenjo/BmpImage.h"
#include "plenjo/JpegWriter.h"

#include <QFile>

int32_t Bitmap2Jpeg(const char* bmpPath, const char* jpegPath, int32_t quality) {
  if (!bmpPath || !jpegPath || !*jpegPath) return 0;
  auto image = plenjo::BmpImage::readFile(QFile::decodeName(bmpPath));
  if (!image) return 0;
  return plenjo::JpegWriter::write(*image, QFile::decodeName(jpegPath), quality) ? 1 : 0;
}
