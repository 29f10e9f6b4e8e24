/*
 * Makes and inspects fixture files by running the ffmpeg and ffprobe command lines through
 * runTool. makeAvi and makeBmp build an argument list. makeOnce then either reuses a file already
 * at the path or makes it under a temporary name and renames it into place. Because the recipe's
 * name() is the file name, two recipes share a file only when they name the same values.
 * haveEncoder lets tests skip recipes whose encoder is missing, and probe reads one stream field
 * back.
 */
#include "support/AviFixtures.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "support/ToolRun.h"

namespace avitest {
namespace fs = std::filesystem;
using corvana::test::runTool;
using corvana::test::ToolRun;

// The default recipe gives mjpeg_176x144_15fps_1000ms.avi, and adding sampleRate 8000 gives
// mjpeg_176x144_15fps_1000ms_pcm8000c1.avi. int() truncates, so 0.9995 s is named 999ms.
std::string AviRecipe::name() const {
  std::ostringstream s;
  s << (codec.empty() ? "novideo" : codec) << "_" << width << "x" << height << "_" << fps << "fps_"
    << int(seconds * 1000) << "ms";
  if (bFrames) s << "_bf" << bFrames;
  if (videoSeconds > 0) s << "_video" << int(videoSeconds * 1000) << "ms";
  if (sampleRate) {
    s << "_" << (soundCodec == "pcm_s16le" ? std::string("pcm") : soundCodec) << sampleRate << "c"
      << channels;
  }
  return s.str() + ".avi";
}

bool haveEncoder(const std::string& name) {
  const ToolRun listing = runTool({"ffmpeg", "-hide_banner", "-encoders"});
  std::istringstream lines(listing.out);
  // Each listing line is read as a flags word followed by the encoder name. A failed run gives
  // false.
  for (std::string line; listing.ok() && std::getline(lines, line);) {
    std::istringstream words(line);
    std::string flags, encoder;
    if (words >> flags >> encoder && encoder == name) return true;
  }
  return false;
}

std::string scratchDir() {
  fs::path dir = fs::path(CORVANA_BINARY_DIR) / "test-scratch" / "avi";
  std::error_code ec;
  // Errors are ignored: the path is returned even when the folder could not be made.
  fs::create_directories(dir, ec);
  return dir.string();
}

namespace {

// Makes `path` by running the command with the output name replaced by a private temporary, then
// renames it into place, so tests running side by side never see a half-made file.
std::string makeOnce(const std::string& path, std::vector<std::string> argv) {
  // A file left at the path by an earlier run is reused unchecked.
  if (fs::exists(path)) return path;
  // For x.avi in process 1234 the temporary is x.avi.tmp1234.avi. The pid keeps concurrent test
  // processes apart.
  std::string temp = path + ".tmp" + std::to_string(getpid()) + fs::path(path).extension().string();
  argv.push_back(temp);
  if (const ToolRun made = runTool(argv); !made.ok()) {
    std::cerr << argv[0] << " did not make " << path << ": " << made.err << "\n";
    std::remove(temp.c_str());
    return "";
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return ec ? "" : path;
}

}  // namespace

std::string makeAvi(const AviRecipe& recipe) {
  std::string path = scratchDir() + "/" + recipe.name();
  // dur applies only to the sine input. The video input uses videoSeconds when it is positive, so
  // pictures can end before the sound does.
  std::string dur = std::to_string(recipe.seconds);
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  if (!recipe.codec.empty()) {
    argv.insert(
        argv.end(),
        {"-f", "lavfi", "-i",
         "testsrc2=size=" + std::to_string(recipe.width) + "x" + std::to_string(recipe.height) +
             ":rate=" + std::to_string(recipe.fps) + ":duration=" +
             std::to_string(recipe.videoSeconds > 0 ? recipe.videoSeconds : recipe.seconds)});
  }
  if (recipe.sampleRate) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=" + std::to_string(recipe.sampleRate) +
                                 ":duration=" + dur});
  }
  // Encoder options come after every -i, so ffmpeg applies them to the output. A codec not listed
  // here adds no -c:v.
  if (recipe.codec == "mjpeg") argv.insert(argv.end(), {"-c:v", "mjpeg", "-q:v", "4"});
  if (recipe.codec == "rawvideo")
    argv.insert(argv.end(), {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  if (recipe.codec == "mpeg4")
    argv.insert(argv.end(), {"-c:v", "mpeg4", "-q:v", "4", "-bf", std::to_string(recipe.bFrames)});
  if (recipe.codec == "libx264")
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-bf",
                             std::to_string(recipe.bFrames)});
  if (recipe.sampleRate)
    argv.insert(argv.end(), {"-c:a", recipe.soundCodec, "-ac", std::to_string(recipe.channels)});
  // makeOnce appends the output name after this.
  argv.insert(argv.end(), {"-f", "avi"});
  return makeOnce(path, argv);
}

std::string makeBmp(int width, int height, const std::string& pixelFormat) {
  std::string path = scratchDir() + "/pattern_" + std::to_string(width) + "x" +
                     std::to_string(height) + "_" + pixelFormat + ".bmp";
  return makeOnce(
      path, {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=320x240,scale=" + std::to_string(width) + ":" + std::to_string(height),
             "-frames:v", "1", "-pix_fmt", pixelFormat, "-f", "image2", "-c:v", "bmp"});
}

std::string probe(const std::string& path, const std::string& streamType,
                  const std::string& entry) {
  // -count_packets makes counts such as nb_read_packets available as entries.
  const ToolRun probed = runTool({"ffprobe", "-v", "error", "-select_streams", streamType + ":0",
                                  "-count_packets", "-show_entries", "stream=" + entry, "-of",
                                  "default=noprint_wrappers=1:nokey=1", path});
  // A failed run and an empty value both give "". Trailing line ends are trimmed.
  if (!probed.ok()) return "";
  std::string s = probed.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<unsigned char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool writeAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace avitest
