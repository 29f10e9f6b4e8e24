// The self-playing message file: a copy of the player stub with a small header area filled in,
// followed by the video data, the sound data and the sound's format block. This header holds the
// layout constants, the marker scan that finds the header area, the version table, the sound
// buffer timing of each version and the picture size classes. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace messagecore {

// ---- Header area --------------------------------------------------------------------------
// Offsets of the header fields relative to the header start H (all little-endian).
inline constexpr uint32_t kWidthField = 0;        // unsigned 16, picture width in pixels
inline constexpr uint32_t kHeightField = 2;       // unsigned 16, picture height in pixels
inline constexpr uint32_t kVideoOffsetField = 8;  // unsigned 32, file offset of the video data
inline constexpr uint32_t kAudioOffsetField =
    16;  // unsigned 32, file offset of the sound; 0 = none
inline constexpr uint32_t kVideoLengthField = 32;  // unsigned 32, bytes of video data
inline constexpr uint32_t kAudioLengthField = 40;  // signed 32, bytes of sound data; 0 = none
inline constexpr uint32_t kVersionField = 56;      // unsigned 32, format version
// The header area spans at least this many bytes from H; a stub must leave that much room.
inline constexpr uint32_t kHeaderAreaSize = 60;

// Only this many bytes at the start of a file are searched for the marker.
inline constexpr uint32_t kMarkerScanLimit = 200000;

// ---- Versions -----------------------------------------------------------------------------
inline constexpr uint32_t kVersionCurrent = 0x20200;  // written by the assembler
inline constexpr uint32_t kVersionFormatBlock =
    0x20000;  // from here a format block is read (A > 0)
inline constexpr uint32_t kVersionFormatTiming =
    0x20100;                                             // from here timing follows the format tag
inline constexpr uint32_t kVersionLongFrames = 0x20200;  // from here frame lengths are 32 bits

enum class FrameLengthWidth { Bits16, Bits32 };

// The audio format record (a 20-byte wave format with one extra word), in file order.
struct AudioFormat {
  uint16_t formatTag = 0;  // 0x0031 GSM 6.10, 1 PCM
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;  // Hz
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;  // bytes per encoded block
  uint16_t bitsPerSample = 0;
  uint16_t cbSize = 0;           // bytes of extra data that follow (2 for GSM)
  uint16_t samplesPerBlock = 0;  // extra word: samples per block (320 for GSM)

  bool operator==(const AudioFormat&) const = default;
};

inline constexpr uint16_t kFormatTagGsm610 = 0x0031;
inline constexpr uint16_t kFormatTagPcm = 0x0001;
inline constexpr uint32_t kFormatBlockSize = 20;  // F as written by the assembler
inline constexpr uint32_t kGsmBlockBytes = 65;    // one GSM 6.10 block
inline constexpr uint32_t kGsmBlockSamples = 320;

// The format record every assembled message carries: GSM 6.10, mono, 11025 Hz, 2239 bytes/s.
inline constexpr AudioFormat kGsmFormat{kFormatTagGsm610, 1, 11025, 2239, 65, 0, 2, 320};
// The same record as the 20 bytes that follow F in the file.
extern const std::array<uint8_t, kFormatBlockSize> kGsmFormatBlock;

std::array<uint8_t, kFormatBlockSize> EncodeAudioFormat(const AudioFormat& format);
// Decodes the first 20 bytes (fewer bytes: nothing); later bytes of a longer record are ignored.
std::optional<AudioFormat> DecodeAudioFormat(std::span<const uint8_t> bytes);

// What a reader does with a message of a given version.
struct VersionTraits {
  FrameLengthWidth frameLength = FrameLengthWidth::Bits16;
  bool readsFormatBlock = false;   // the format block after the sound is read when A > 0
  bool timingByFormatTag = false;  // buffer timing follows the format tag (else as for GSM)
  bool recordsLastFrameTime = false;
  // The format assumed when none is read (versions below 0x20000): GSM at 8000 or 11025 Hz.
  std::optional<AudioFormat> assumedFormat;
};

VersionTraits TraitsOfVersion(uint32_t version);

// ---- Sound buffers ------------------------------------------------------------------------
// A player plays the sound in buffers of S bytes and counts D milliseconds of sound for each
// buffer the device returns: that count is the clock the pictures follow.
inline constexpr uint32_t kSoundBufferBytes = 130;         // S for all but PCM: two GSM blocks
inline constexpr uint32_t kLargestSoundBuffer = 1u << 20;  // larger PCM buffers are refused
inline constexpr double kLongestSoundBufferMs = 1e6;

struct SoundBufferTiming {
  uint32_t bytes = kSoundBufferBytes;  // S
  double ms = 0;                       // D
};

// S and D for sound of `format` in a message of `version`:
// - below 0x20100, and GSM 6.10 at any version: S = 130, D = 1000 / (avg / ((align x S) / 65));
// - PCM from 0x20100: S from the bytes per sample frame (avg / rate) and the rate,
//   D = 1000 / (avg / S);
// - any other tag from 0x20100: S = 130, D = 1000 / (avg / (align x S)).
// The bracketed divisors are whole numbers. Nothing when the format gives the buffers no size
// or no (or no finite) duration; nothing is ever divided by 0.
std::optional<SoundBufferTiming> SoundBufferTimingOf(const AudioFormat& format, uint32_t version);

// Why no player can play sound of `format` in a message of `version`, in a few words ("the
// sound format has a sample rate of 0"), or nothing when it can be timed and has its basic
// fields.
std::optional<std::string> UnplayableSound(const AudioFormat& format, uint32_t version);

// ---- Marker scan --------------------------------------------------------------------------
// The header starts right after the first "DIM" that follows a "V" and a proper prefix of
// "Extract" (possibly empty), within the first kMarkerScanLimit bytes. A complete "VExtract"
// followed by "DIM" is not a marker. Returns the header start H, or nothing.
std::optional<uint32_t> ScanForHeader(std::span<const uint8_t> bytes);

// Scans the first kMarkerScanLimit bytes of the file at `path` (the system's bytes of its name).
// Nothing when the file cannot be read or holds no marker.
std::optional<uint32_t> FindHeaderInFile(const char* path);

// ---- Display classes and the header check -------------------------------------------------
// Results of the header check of a message against the panel's display class.
enum CompatibilityCode : int {
  kAccepted = 1,
  kNeedsHalfSize = -1,     // Big picture in a Small or VGA panel; also: no video data
  kNeedsQuarterSize = -2,  // Small picture in a Big or VGA panel
  kUnsupportedSize = -3,   // size of no class, or width/height unreadable
  kNeedsVga = -4,          // VGA picture in a Small or Big panel
};

// String table id of the panel message for a code (0 for kAccepted and unknown codes).
int StringIdOfCompatibility(int code);

// The class check of a picture W x H against the display class C (176x144, 352x288, 640x480;
// any other class accepts every picture). Returns one of the codes above.
int CheckPictureClass(uint16_t width, uint16_t height, int classWidth, int classHeight);

// Where a picture is shown: its size, the display class around it and its origin in the class.
struct Placement {
  int pictureWidth = 0, pictureHeight = 0;
  int classWidth = 0, classHeight = 0;
  int drawX = 0, drawY = 0;  // the picture centred in the class; 0 where it is larger
};

// A picture of `width` x `height` in the given display class.
Placement PlaceInClass(int width, int height, int classWidth, int classHeight);

// A picture in the class its own size gives (the player's reader without a class check, and a
// stand-alone player): each side goes to the smallest class side that holds it (up to 176 or
// 144, up to 352 or 288, above); when the two sides land in different classes (368x240) the
// picture is its own class.
Placement PlaceInOwnClass(int width, int height);

}  // namespace messagecore
