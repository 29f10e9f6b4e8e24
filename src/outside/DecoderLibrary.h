// The panel's view of the H.263 decoder library: its operations (H263Decompress*) and decode
// record, and an owner for a decoder handle.
#pragma once

#include <memory>

#include "ov263d/Ov263D.h"

namespace outside {

// Ends a decoder made by H263DecompressBegin.
struct DecoderEnd {
  void operator()(H263Handle handle) const { H263DecompressEnd(handle); }
};

// Owns a decoder for its lifetime; null when H263DecompressBegin failed.
using DecoderHandle = std::unique_ptr<H263DecoderState, DecoderEnd>;

inline DecoderHandle BeginDecoder() { return DecoderHandle(H263DecompressBegin(0)); }

}  // namespace outside
