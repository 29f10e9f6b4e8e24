// The H.263 decoder library: turns compressed H.263 and H.263+ pictures, one at a time and in
// stream order, into 24-bit bottom-up pictures for drawing, and tells cheaply from a picture's
// header whether it needs its predecessor (so a player learns its seek points at load time).
#pragma once

#include <cstdint>

// One decoder: its reference picture and its output pictures. Opaque to callers.
struct H263DecoderState;
using H263Handle = H263DecoderState*;

// Mode values of the decode record (word 0).
inline constexpr std::uint32_t H263_MODE_DECODE = 312;          // decode and deliver the picture
inline constexpr std::uint32_t H263_MODE_NEEDS_PREVIOUS = 568;  // header only: fill word 11

// The record handed to H263Decompress by address. The words keep their numbering: 32-bit words,
// except that the pointers (words 1 and 2) are pointer-sized on this platform.
struct H263DecodeRecord {
  std::uint32_t mode = H263_MODE_DECODE;  // word 0: H263_MODE_DECODE or H263_MODE_NEEDS_PREVIOUS
  const std::uint8_t* input = nullptr;    // word 1: the compressed picture (caller's memory)
  // word 2, set by a decode: the decoded picture, width x height 24-bit pixels (blue, green,
  // red), bottom row first, each row padded to a multiple of 4 bytes; its size is given by
  // H263DecompressPictureSize, and a caller must not draw more rows or a wider row than that
  // (the size in a message header comes from outside and may not match the stream). Owned by
  // the handle: it stays unchanged until the second successful decode after it (the handle
  // alternates between two pictures) and readable until the end of the handle or the second
  // change of picture size after it. A failed decode leaves word 2 at the last good picture
  // (null before the first one and after a reset).
  const std::uint8_t* output = nullptr;
  std::uint32_t inputLength = 0;     // word 3: bytes at `input`; nothing past it is read
  std::uint32_t words4to10[7] = {};  // words 4 - 10: 0, not used
  // word 11, set by both modes: 1 when the picture depends on the previous picture (any inter
  // picture), 0 when it decodes on its own (an intra picture, a seek point). A picture whose
  // header cannot be read gets 1: it is never offered as a place to start decoding.
  std::uint32_t needsPrevious = 0;
  std::uint32_t word12 = 0;  // word 12: 0, not used
};

// Creates a decoder. `reserved` must be 0. Returns null (0) on failure.
H263Handle H263DecompressBegin(std::uint32_t reserved);

// Carries out the record's mode on the picture it names and returns non-zero on success:
// - H263_MODE_DECODE: decodes the picture against the handle's reference picture (pictures must
//   come in stream order), sets words 2 and 11.
// - H263_MODE_NEEDS_PREVIOUS: reads only the picture header (PSC, PTYPE and, for H.263+, the
//   PLUSPTYPE fields), sets word 11; the handle's decoding state is not touched.
// A null handle or record, an unknown mode, an empty or malformed picture gives 0; the handle
// stays usable. A picture the codec has seen and could not decode also makes the handle forget
// its reference picture (as a reset does). One handle is used by one thread at a time.
int H263Decompress(H263Handle handle, H263DecodeRecord* record);

// Forgets the reference picture; the next picture should be an intra picture (an inter picture
// without a reference is predicted from a grey picture). Non-zero on success.
int H263DecompressReset(H263Handle handle);

// Frees the handle and its pictures (null is allowed). Non-zero on success.
int H263DecompressEnd(H263Handle handle);

// Extra query of this library: the size in pixels of the pictures the last successful decode
// delivered, and the bytes per row of word 2's picture. Non-zero when a picture has been decoded.
int H263DecompressPictureSize(H263Handle handle, int* width, int* height, int* rowBytes);
