/*
 * Implements the panel's two AVI checks on top of AviHeaderReader. The picture size goes into the
 * caller's record as two little-endian 32-bit values.
 */
#include "tarvik/Tarvik.h"

#include <QFile>

#include <cstring>

#include "tarvik/AviHeaderReader.h"

namespace {

void store32(void* record, size_t offset, uint32_t value) {
  auto* p = static_cast<uint8_t*>(record) + offset;
  // Stores the low byte first, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace

int32_t CheckAviFormat(const char* path, void* sizeRecord) {
  // The record is zeroed before the path is checked, so every failure reports both sizes as 0
  // whenever a record was given.
  if (sizeRecord) {
    store32(sizeRecord, 0, 0);
    store32(sizeRecord, 4, 0);
  }
  if (!path || !sizeRecord) return 0;
  auto info = tarvik::AviHeaderReader::readFile(QFile::decodeName(path));
  if (!info || !info->hasVideo()) return 0;
  uint32_t w = info->pictureWidth();
  uint32_t h = info->pictureHeight();
  if (w == 0 || h == 0) return 0;
  store32(sizeRecord, 0, w);
  store32(sizeRecord, 4, h);
  return 1;
}

int32_t CheckAviAdo(const char* path) {
  if (!path) return 0;
  auto info = tarvik::AviHeaderReader::readFile(QFile::decodeName(path));
  return info && info->hasSound() ? 1 : 0;
}
