/*
 * Builds in-memory message files for the stub tests. Pictures encodes H.263 pictures with the
 * ffmpeg command line and caches them per size; WavData takes the sample bytes from a test WAV;
 * BuildMessage puts these together. It writes frame records after a synthetic stub, fills the
 * header fields, then appends any sound and format block.
 */
#include "StubFixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <utility>

#include "MessageTestFiles.h"
#include "platform/LittleEndian.h"

namespace vextract::test {

const std::vector<Bytes>& Pictures(int width, int height, int count) {
  static std::map<std::pair<int, int>, std::vector<Bytes>> made;
  std::vector<Bytes>& pictures = made[{width, height}];
  // A cached list at least `count` long is returned whole, so it can hold more pictures than asked
  // for; callers must stop at `count`, as BuildMessage does. A longer request clears the list and
  // encodes every picture again.
  if (static_cast<int>(pictures.size()) >= count) return pictures;
  pictures.clear();
  QTemporaryDir dir;
  // Baseline H.263 has the standard sizes only; the others are H.263+ custom picture formats.
  const bool standard = (width == 176 && height == 144) || (width == 352 && height == 288);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          QString("testsrc=size=%1x%2:rate=10").arg(width).arg(height), "-frames:v",
                          QString::number(count), "-c:v", standard ? "h263" : "h263p", "-f",
                          "image2", dir.filePath("%03d.h263")});
  // If ffmpeg fails or is missing, no files are made, so the loop below stops at the first empty
  // read and the list stays short or empty.
  ffmpeg.waitForFinished(60000);
  for (int i = 1; i <= count; ++i) {
    const Bytes picture = messagetest::ReadBytes(dir.filePath(QString::asprintf("%03d.h263", i)));
    if (picture.empty()) break;
    pictures.push_back(picture);
  }
  return pictures;
}

Bytes WavData(const char* name) {
  const Bytes wav = messagetest::ReadBytes(QString(CORVANA_TEST_DATA) + "/sound/" + name);
  // Starts after the 12-byte RIFF/WAVE header; each chunk has an 8-byte id-and-length header.
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t length = messagetest::Get32(wav, at + 4);
    if (std::equal(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4,
                   "data")) {
      // A length past the end of the file is clamped, giving the rest of the file.
      const size_t end = std::min(wav.size(), at + 8 + length);
      return Bytes(wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(end));
    }
    // Chunk bodies are padded to an even size: a length of 5 moves on 8 + 5 + 1 = 14 bytes.
    at += 8 + length + (length & 1);
  }
  return {};
}

Bytes BuildMessage(const MessageShape& shape) {
  Bytes file = messagetest::SyntheticStub(32);
  const size_t h = 36;
  const bool longFrames = shape.version >= messagecore::kVersionLongFrames;
  Bytes video;
  const std::vector<Bytes>& pictures = Pictures(shape.width, shape.height, shape.pictures);
  for (int i = 0; i < shape.pictures && i < static_cast<int>(pictures.size()); ++i) {
    const Bytes& picture = pictures[static_cast<size_t>(i)];
    // Each layout's record header is 8 bytes: a 32-bit length, or a 16-bit length and 16-bit 8,
    // then the 32-bit time.
    const uint32_t length = static_cast<uint32_t>(picture.size() + 8);
    if (longFrames) {
      platform::AppendLe32(video, length);
    } else {
      platform::AppendLe16(video, static_cast<uint16_t>(length));
      platform::AppendLe16(video, 8);
    }
    // With a 100 ms step, six pictures are stamped 0, 100, … 500.
    platform::AppendLe32(video, static_cast<uint32_t>(i) * shape.frameStepMs);
    video.insert(video.end(), picture.begin(), picture.end());
  }
  const uint32_t videoOffset = static_cast<uint32_t>(file.size());
  messagetest::Put16(file, h + messagecore::kWidthField, static_cast<uint16_t>(shape.width));
  messagetest::Put16(file, h + messagecore::kHeightField, static_cast<uint16_t>(shape.height));
  messagetest::Put32(file, h + messagecore::kVideoOffsetField, videoOffset);
  messagetest::Put32(file, h + messagecore::kVideoLengthField, static_cast<uint32_t>(video.size()));
  messagetest::Put32(file, h + messagecore::kVersionField, shape.version);
  file.insert(file.end(), video.begin(), video.end());
  if (!shape.sound.empty()) {
    messagetest::Put32(file, h + messagecore::kAudioOffsetField,
                       static_cast<uint32_t>(file.size()));
    messagetest::Put32(file, h + messagecore::kAudioLengthField,
                       static_cast<uint32_t>(shape.sound.size()));
    file.insert(file.end(), shape.sound.begin(), shape.sound.end());
    // The format block is a 32-bit length and then the record; without a format in the shape, GSM
    // is used.
    if (shape.version >= messagecore::kVersionFormatBlock) {
      const auto record =
          messagecore::EncodeAudioFormat(shape.format.value_or(messagecore::kGsmFormat));
      platform::AppendLe32(file, static_cast<uint32_t>(record.size()));
      file.insert(file.end(), record.begin(), record.end());
    }
  }
  return file;
}

}  // namespace vextract::test
