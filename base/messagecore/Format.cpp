/*
 * Implements the message format rules with pure functions. It encodes and decodes the 20-byte
 * audio format record through the platform's wave format record and maps each version to the
 * traits a reader applies. It derives the sound buffer timing that serves as the playback clock,
 * scans for the marker that gives the header start, and checks and places pictures in size
 * classes. UnplayableSound relies on SoundBufferTimingOf, and FindHeaderInFile feeds the first
 * bytes of a file to ScanForHeader.
 */
#include "messagecore/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/SizeClass.h"
#include "messagecore/WaveFormatFields.h"
#include "platform/WaveFormatRecord.h"

namespace messagecore {

// Keeps the format block size equal to the platform record that includes samplesPerBlock, so
// encoding and decoding cover the same 20 bytes; a mismatch stops the build.
static_assert(kFormatBlockSize == platform::WaveFormatRecord::kWithSamplesPerBlock);

std::array<uint8_t, kFormatBlockSize> EncodeAudioFormat(const AudioFormat& format) {
  platform::WaveFormatRecord r;
  r.formatTag = format.formatTag;
  r.channels = format.channels;
  r.samplesPerSec = format.samplesPerSec;
  r.avgBytesPerSec = format.avgBytesPerSec;
  r.blockAlign = format.blockAlign;
  r.bitsPerSample = format.bitsPerSample;
  r.extraSize = format.cbSize;
  r.samplesPerBlock = format.samplesPerBlock;
  std::array<uint8_t, kFormatBlockSize> out{};
  platform::WriteWaveFormatRecord(r, out.data());
  return out;
}

// Built at start-up from the constexpr kGsmFormat, so these bytes always match that record.
const std::array<uint8_t, kFormatBlockSize> kGsmFormatBlock = EncodeAudioFormat(kGsmFormat);

std::optional<AudioFormat> DecodeAudioFormat(std::span<const uint8_t> bytes) {
  // The block is always the whole 20-byte record.
  if (bytes.size() < kFormatBlockSize) return std::nullopt;
  const std::optional<platform::WaveFormatRecord> r =
      platform::ReadWaveFormatRecord(bytes.data(), kFormatBlockSize);
  if (!r) return std::nullopt;
  return AudioFormatFromRecord(*r);
}

VersionTraits TraitsOfVersion(uint32_t version) {
  VersionTraits traits;
  // Version 0 assumes GSM at 8000 Hz and 1625 bytes/s, which times each buffer at 1000 / (1625 /
  // 130) = 80 ms.
  if (version == 0) {
    AudioFormat gsm8000 = kGsmFormat;
    gsm8000.samplesPerSec = 8000;
    gsm8000.avgBytesPerSec = 1625;
    traits.assumedFormat = gsm8000;
    return traits;
  }
  // Versions below kVersionFormatBlock assume kGsmFormat and keep 16-bit frame lengths; from that
  // version on the format comes from the file and nothing is assumed.
  if (version < kVersionFormatBlock) {
    traits.assumedFormat = kGsmFormat;
    return traits;
  }
  traits.readsFormatBlock = true;
  traits.timingByFormatTag = version >= kVersionFormatTiming;
  if (version >= kVersionLongFrames) {
    traits.frameLength = FrameLengthWidth::Bits32;
    traits.recordsLastFrameTime = true;
  }
  return traits;
}

std::optional<SoundBufferTiming> SoundBufferTimingOf(const AudioFormat& format, uint32_t version) {
  const uint32_t avg = format.avgBytesPerSec;
  const uint32_t align = format.blockAlign;
  SoundBufferTiming timing;
  uint32_t divisor = 0;  // the bytes per second are divided by it: buffers per second
  // For kGsmFormat the divisor is (65 x 130) / 65 = 130, S stays 130, and D = 1000 / (2239 / 130),
  // about 58.06 ms.
  if (version < kVersionFormatTiming || format.formatTag == kFormatTagGsm610) {
    divisor = static_cast<uint32_t>((align * kSoundBufferBytes) / kGsmBlockBytes);
  } else if (format.formatTag == kFormatTagPcm) {
    const uint32_t rate = format.samplesPerSec;
    if (rate == 0) return std::nullopt;
    // Bytes per sample frame, rounded down; an average below the rate gives 0 and so a buffer size
    // of 0, which is refused.
    const uint64_t frameBytes = avg / rate;
    uint64_t bytes = 0;
    // S is a count of sample frames times frameBytes: 320 at or below 11025 Hz, 640 at 22050, 1280
    // at 44100, otherwise 320 per whole 8000 Hz. For 16000 Hz at 32000 bytes/s, 2 x 2 x 320 = 1280
    // bytes and D = 1000 / (32000 / 1280) = 40 ms.
    if (rate == 8000 || rate == 11025)
      bytes = frameBytes * 320;
    else if (rate == 22050)
      bytes = frameBytes * 640;
    else if (rate == 44100)
      bytes = frameBytes * 1280;
    else if (rate < 8000)
      bytes = frameBytes * 320;
    else
      bytes = frameBytes * (rate / 8000) * 320;
    if (bytes == 0 || bytes > kLargestSoundBuffer) return std::nullopt;
    timing.bytes = static_cast<uint32_t>(bytes);
    divisor = timing.bytes;
  } else {
    // The uint32 product cannot overflow, since align is at most 65535 and 65535 x 130 fits.
    divisor = static_cast<uint32_t>(align * kSoundBufferBytes);
  }
  if (divisor == 0 || avg == 0) return std::nullopt;
  timing.ms = 1000.0 / (static_cast<double>(avg) / divisor);
  if (!std::isfinite(timing.ms) || timing.ms <= 0 || timing.ms > kLongestSoundBufferMs)
    return std::nullopt;
  return timing;
}

std::optional<std::string> UnplayableSound(const AudioFormat& format, uint32_t version) {
  // The zero fields are checked first so that the text names the first one found; only then is the
  // timing tried.
  if (format.samplesPerSec == 0) return "the sound format has a sample rate of 0";
  if (format.channels == 0) return "the sound format has 0 channels";
  if (format.blockAlign == 0) return "the sound format has a block align of 0";
  if (format.avgBytesPerSec == 0) return "the sound format has 0 average bytes per second";
  if (!SoundBufferTimingOf(format, version))
    return "the sound format gives its buffers no size or no duration (" +
           std::to_string(format.avgBytesPerSec) + " bytes per second at " +
           std::to_string(format.samplesPerSec) + " Hz)";
  return std::nullopt;
}

std::optional<uint32_t> ScanForHeader(std::span<const uint8_t> bytes) {
  static constexpr char kRest[] = "Extract";
  // Only the first kMarkerScanLimit bytes count; at() gives -1 past them, which matches no letter,
  // so the lookahead never reads beyond n.
  const size_t n = std::min<size_t>(bytes.size(), kMarkerScanLimit);
  auto at = [&](size_t index) -> int { return index < n ? bytes[index] : -1; };
  size_t i = 0;
  while (i < n) {
    if (bytes[i] != 'V') {
      ++i;
      continue;
    }
    // Past the "V", then past as many letters of "Extract" as match in order.
    size_t j = i + 1;
    size_t matched = 0;
    while (matched < 7 && at(j) == kRest[matched]) {
      ++j;
      ++matched;
    }
    if (matched == 7) {
      // The byte looked at for "D" is the final "t" itself: never a marker. Go on after it.
      i = j;
      continue;
    }
    // Example: in "VExDIM" the prefix matches E and x, j is 3, the next three bytes spell DIM, and
    // H is 6; "VDIM" gives H = 4 with an empty prefix.
    if (at(j) == 'D' && at(j + 1) == 'I' && at(j + 2) == 'M') return static_cast<uint32_t>(j + 3);
    // Go on one past the byte that ended the prefix.
    i = j + 1;
  }
  return std::nullopt;
}

std::optional<uint32_t> FindHeaderInFile(const char* path) {
  if (path == nullptr) return std::nullopt;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  // fread may return fewer bytes than asked, so reading repeats until the buffer is full, the file
  // ends or an error occurs; a shorter file is scanned as far as it goes.
  std::vector<uint8_t> head(kMarkerScanLimit);
  size_t total = 0;
  while (total < head.size()) {
    const size_t got = std::fread(head.data() + total, 1, head.size() - total, file);
    if (got == 0) break;
    total += got;
  }
  // The error flag is read before fclose, after which the stream can no longer be asked.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  head.resize(total);
  return ScanForHeader(head);
}

int StringIdOfCompatibility(int code) {
  switch (code) {
    case kNeedsHalfSize:
      return 76;
    case kNeedsQuarterSize:
      return 77;
    case kUnsupportedSize:
      return 78;
    case kNeedsVga:
      return 94;
    default:
      return 0;
  }
}

int CheckPictureClass(uint16_t width, uint16_t height, int classWidth, int classHeight) {
  // An exact match with the class accepts any size, even one of no class; a display size of no
  // class accepts every picture.
  if (width == classWidth && height == classHeight) return kAccepted;
  const std::optional<platform::SizeClass> display =
      platform::ClassOfDisplaySize(classWidth, classHeight);
  if (!display) return kAccepted;
  const std::optional<platform::SizeClass> picture = platform::ClassOfPicture(width, height);
  if (!picture) return kUnsupportedSize;
  switch (*picture) {
    case platform::SizeClass::Small:
      return *display == platform::SizeClass::Small ? kAccepted : kNeedsQuarterSize;
    case platform::SizeClass::Big:
      return *display == platform::SizeClass::Big ? kAccepted : kNeedsHalfSize;
    case platform::SizeClass::Vga:
      break;
  }
  return kNeedsVga;
}

namespace {

// Half the room left around a picture in its class (an unsigned halving); 0 when the picture is
// larger.
int CentreOffset(int classSize, int pictureSize) {
  // Example: a 160-wide picture in a 176 class is drawn at 8; a 400-wide picture in a 352 class is
  // drawn at 0.
  return classSize >= pictureSize
             ? static_cast<int>(static_cast<uint32_t>(classSize - pictureSize) >> 1)
             : 0;
}

}  // namespace

Placement PlaceInClass(int width, int height, int classWidth, int classHeight) {
  Placement placement;
  placement.pictureWidth = width;
  placement.pictureHeight = height;
  placement.classWidth = classWidth;
  placement.classHeight = classHeight;
  placement.drawX = CentreOffset(classWidth, width);
  placement.drawY = CentreOffset(classHeight, height);
  return placement;
}

Placement PlaceInOwnClass(int width, int height) {
  const platform::SizeClass widthClass = platform::ClassHoldingWidth(width);
  // When both sides fall in one class the picture is centred in that class's display size;
  // otherwise the class is the picture's own size, so both offsets are 0.
  if (widthClass == platform::ClassHoldingHeight(height)) {
    const platform::PictureSize display = platform::DisplaySizeOf(widthClass);
    return PlaceInClass(width, height, display.width, display.height);
  }
  return PlaceInClass(width, height, width, height);
}

}  // namespace messagecore
