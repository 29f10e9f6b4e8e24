// Test helpers for the H.263 libraries: what the ffmpeg and ffprobe command lines make of a
// stream, splitting raw H.263 streams into pictures, and reading files. Shared by the decoder and
// encoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace h263test {

using Bytes = std::vector<std::uint8_t>;

bool readFile(const std::string& path, Bytes& data);
bool writeFile(const std::string& path, const Bytes& data);

// Splits a raw H.263 stream at its byte-aligned picture start codes.
std::vector<Bytes> splitPictures(const Bytes& stream);

// Picture types ('I', 'P', ...) of every picture of a stream, as ffprobe reports them.
std::vector<char> probePictureTypes(const std::string& path);

// The stream's pictures as ffmpeg decodes them, in the given raw pixel format ("bgr24",
// "yuv420p"), frame after frame with no frame dropped or repeated.
bool ffmpegDecode(const std::string& path, const std::string& pixelFormat, Bytes& frames);

// A scratch folder in the build tree for files made by this test process; removed at its end.
std::string scratchFolder(const std::string& name);

}  // namespace h263test
