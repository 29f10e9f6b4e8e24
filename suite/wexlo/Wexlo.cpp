/*
 * Fills a caller's 96-byte record with facts from an AVI file's headers, each as a 32-bit
 * little-endian word at a fixed offset. GetWexlo zeroes the record, reads the headers through
 * tarvik::AviHeaderReader, writes the video words only when a video stream exists and the sound
 * words only when a sound stream exists, and so leaves absent parts at zero. store32 writes byte
 * by byte, so the layout is the same on any host byte order.
 */
#include "wexlo/Wexlo.h"

#include <QFile>

#include <cstring>

#include "tarvik/AviHeaderReader.h"
#include "wexlo/MediaRecord.h"

namespace {

using wexlo::MediaRecord;

// Low byte first: 96 (0x60) becomes 60 00 00 00. The caller keeps offset + 3 inside the record.
void store32(uint8_t* record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

int32_t GetWexlo(const char* path, void* record) {
  if (!record) return 0;
  auto* r = static_cast<uint8_t*>(record);
  // Clearing comes before the path and file checks, so every failure return leaves all 96 bytes
  // zero.
  std::memset(r, 0, MediaRecord::kSize);
  if (!path) return 0;
  auto info = tarvik::AviHeaderReader::readFile(QFile::decodeName(path));
  if (!info) return 0;

  store32(r, MediaRecord::kRecordSize, MediaRecord::kSize);
  if (const auto* v = info->firstOf(tarvik::AviStreamInfo::Kind::Video)) {
    store32(r, MediaRecord::kVideoFrames, v->length);
    store32(r, MediaRecord::kWidth, info->pictureWidth());
    store32(r, MediaRecord::kHeight, info->pictureHeight());
    store32(r, MediaRecord::kVideoCodec, v->compression);
    store32(r, MediaRecord::kFrameRate, v->rate);
    store32(r, MediaRecord::kFrameScale, v->scale);
    store32(r, MediaRecord::kVideoMs, v->durationMs());
  }
  // From the main header, so it is written even when the file has no video stream.
  store32(r, MediaRecord::kMicroSecPerFrame, info->microSecPerFrame);
  if (const auto* s = info->firstOf(tarvik::AviStreamInfo::Kind::Sound)) {
    store32(r, MediaRecord::kSoundBlocks, s->length);
    store32(r, MediaRecord::kSoundFormat, s->formatTag);
    store32(r, MediaRecord::kChannels, s->channels);
    store32(r, MediaRecord::kSampleRate, s->samplesPerSec);
    store32(r, MediaRecord::kAvgBytesPerSec, s->avgBytesPerSec);
    store32(r, MediaRecord::kBlockAlign, s->blockAlign);
    store32(r, MediaRecord::kBitsPerSample, s->bitsPerSample);
    store32(r, MediaRecord::kSoundMs, s->durationMs());
  }
  store32(r, MediaRecord::kStreamCount, uint32_t(info->streams.size()));
  store32(r, MediaRecord::kFileSizeLow, uint32_t(info->fileSize));
  // A 5,000,000,000-byte file (0x12A05F200) gives low 0x2A05F200 and high 1.
  store32(r, MediaRecord::kFileSizeHigh, uint32_t(info->fileSize >> 32));
  // Fixed at 1000 whatever the file holds.
  store32(r, MediaRecord::kClockFactor, MediaRecord::kMicroSecPerPositionStep);
  return 1;
}
