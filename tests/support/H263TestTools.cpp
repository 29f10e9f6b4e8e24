/*
 * Reads and writes whole files, splits a raw H.263 stream into pictures at their start codes, and
 * asks the ffprobe and ffmpeg command lines, through runTool, for a stream's picture types and its
 * decoded raw frames. ffmpegDecode writes its output beside the input and reads it back with
 * readFile. scratchFolder keeps a process-wide list whose destructor removes every folder it made
 * when the program ends.
 */
#include "support/H263TestTools.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/ToolRun.h"

namespace h263test {

using corvana::test::runTool;

bool readFile(const std::string& path, Bytes& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool writeFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

std::vector<Bytes> splitPictures(const Bytes& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
    // Start code 0000 0000 0000 0000 1000 00: two zero bytes, then a third whose top six bits are
    // 100000 (0x82 & 0xFC == 0x80 matches); codes that are not byte-aligned are missed.
    if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  }
  std::vector<Bytes> pictures;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // The last picture runs to the stream's end; bytes before the first start code go into no
    // picture, and no start code gives an empty list.
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
    pictures.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                          stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return pictures;
}

std::vector<char> probePictureTypes(const std::string& path) {
  const corvana::test::ToolRun probe =
      runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_frames", "-show_entries",
               "frame=pict_type", "-of", "csv=p=0", path});
  // A failed probe looks like a stream with no pictures.
  if (!probe.ok()) return {};
  std::vector<char> types;
  std::istringstream lines(probe.out);
  std::string line;
  while (std::getline(lines, line)) {
    // With csv=p=0 each frame is one line whose first character is its type letter.
    if (!line.empty()) types.push_back(line[0]);
  }
  return types;
}

bool ffmpegDecode(const std::string& path, const std::string& pixelFormat, Bytes& frames) {
  // For "clip.263" and "yuv420p" the frames go to "clip.263.yuv420p", overwritten by -y and left
  // behind.
  const std::string out = path + "." + pixelFormat;
  if (!runTool({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path, "-fps_mode",
                "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, out})
           .ok())
    return false;
  return readFile(out, frames);
}

namespace {

// The scratch folders of this test process, removed when it ends. Each process has its own, so
// tests running side by side never share a file.
struct ScratchFolders {
  ~ScratchFolders() {
    std::error_code ignored;
    for (const auto& f : folders) std::filesystem::remove_all(f, ignored);
  }
  std::vector<std::filesystem::path> folders;
};

}  // namespace

std::string scratchFolder(const std::string& name) {
  static ScratchFolders made;
  const std::filesystem::path folder = std::filesystem::path(CORVANA_BINARY_DIR) / "test-scratch" /
                                       (name + "-" + std::to_string(getpid()));
  // A name asked for again gives the same folder without making it twice; create_directories
  // throws when it cannot make it.
  if (std::find(made.folders.begin(), made.folders.end(), folder) == made.folders.end()) {
    std::filesystem::create_directories(folder);
    made.folders.push_back(folder);
  }
  return folder.string();
}

}  // namespace h263test
