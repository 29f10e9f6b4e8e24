// Test inputs made by other people's tools: AVI files and BMP pictures written by the ffmpeg
// command line into the build folder (made once, shared by the tests of the AVI libraries).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace avitest {

struct AviRecipe {
  // "mjpeg", "rawvideo" (bgr24), "mpeg4" or "libx264" (ffmpeg's encoder names); "" for no video
  std::string codec = "mjpeg";
  int width = 176;  // pixels
  int height = 144;
  int fps = 15;
  double seconds = 1.0;
  int sampleRate = 0;  // Hz; 0 for no sound stream
  int channels = 1;
  std::string soundCodec = "pcm_s16le";  // ffmpeg's encoder name
  int bFrames = 0;                       // mpeg4 and libx264: most B-frames in a row
  double videoSeconds = 0;               // pictures for this long (0: as long as `seconds`)

  std::string name() const;  // file name that says all of the above
};

inline void PrintTo(const AviRecipe& recipe, std::ostream* os) { *os << recipe.name(); }

// Whether the ffmpeg command line has the encoder (e.g. "libx264").
bool haveEncoder(const std::string& name);

// Folder for generated fixtures and scratch files of the tests (created on demand).
std::string scratchDir();

// Path of an AVI made by ffmpeg to the recipe (made when it does not exist yet); "" on failure.
std::string makeAvi(const AviRecipe& recipe);

// Path of a BMP of the test pattern at the size with the pixel format (e.g. "bgr24", "pal8").
std::string makeBmp(int width, int height, const std::string& pixelFormat);

// ffprobe's view of a file: one value of the first stream of the type ("v" or "a"), e.g. "width".
std::string probe(const std::string& path, const std::string& streamType, const std::string& entry);

std::vector<unsigned char> readAll(const std::string& path);
bool writeAll(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace avitest
