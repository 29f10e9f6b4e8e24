// bench_h263 [PICTURES]: speed of the H.263 libraries against the ffmpeg command line, on the
// same 640x480 data in the same run (best of three for each side):
//  1. display decoding (mode 312, 24-bit bottom-up pictures) vs `ffmpeg -f null` decoding;
//  2. the load-time needs-previous pass (mode 568) vs display decoding;
//  3. encoding bottom-up BGR pictures vs `ffmpeg` encoding the same raw frames.
// A ratio above 1 means we take longer than the peer.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "h263enc/H263Encoder.h"
#include "ov263d/Ov263D.h"

// Passed to posix_spawnp so each ffmpeg child inherits this process's environment.
extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrameRate = 15;
// Turned below into both the H.263 quantiser and the encoder's quality setting, so our encoder and
// ffmpeg work at the same compression.
constexpr int kQuality = 70;

// posix_spawnp searches PATH for the program. The result is true only when the child exits
// normally with status 0. If spawning fails, the function returns false without waiting.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened yields an empty vector.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the work three times and keeps the shortest time. The 1e30 start guarantees the first round
// replaces it. Whether the work itself succeeded is not seen here.
double seconds(const std::function<void()>& work) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A picture starts at two zero bytes followed by a byte whose top six bits are 100000, which is
// the 22-bit H.263 picture start code. For example, 0x82 masked with 0xFC gives 0x80 and matches,
// while 0x84 does not. Each picture runs to the next start or to the end of the stream. Bytes
// before the first start are dropped, and a stream with no start gives no pictures.
std::vector<Bytes> splitPictures(const Bytes& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 2 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  std::vector<Bytes> pictures;
  for (std::size_t k = 0; k < starts.size(); ++k)
    pictures.emplace_back(
        stream.begin() + static_cast<std::ptrdiff_t>(starts[k]),
        stream.begin() +
            static_cast<std::ptrdiff_t>(k + 1 < starts.size() ? starts[k + 1] : stream.size()));
  return pictures;
}

// Pictures per second are the picture count divided by each time. A ratio above 1 means our side
// was slower.
void report(const char* what, const char* ours, double ourSeconds, const char* peer,
            double peerSeconds, int pictures) {
  std::printf(
      "%s\n  %-34s %8.3f s  (%7.1f pictures/s)\n  %-34s %8.3f s  (%7.1f pictures/s)\n"
      "  ratio ours/peer: %.3f\n",
      what, ours, ourSeconds, pictures / ourSeconds, peer, peerSeconds, pictures / peerSeconds,
      ourSeconds / peerSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  // At least 10 pictures, and 300 by default.
  const int pictures = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  av_log_set_level(AV_LOG_QUIET);
  // The process id in the folder name keeps concurrent runs apart. The folder is removed at the
  // end.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_h263-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string stream = (folder / "vga.h263").string();
  const std::string raw = (folder / "vga.bgr").string();
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string source = "testsrc2=size=" + size + ":rate=" + std::to_string(kFrameRate);
  const std::string q = std::to_string(h263enc::H263Encoder::quantiserForQuality(kQuality));
  // The intra interval comes from the encoder's own rule, so the stream ffmpeg makes and its
  // encoding run use the same spacing of intra pictures as ours.
  const std::string gop = std::to_string(h263enc::H263Encoder::intraInterval(kFrameRate));
  // The stream to decode: H.263+ as the panel records 640x480. The raw frames to encode: stored
  // bottom-up, as the capture library hands them over.
  if (!run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
            "-frames:v", std::to_string(pictures), "-c:v", "h263p", "-q:v", q, "-g", gop,
            stream}) ||
      !run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
            "-frames:v", std::to_string(pictures), "-vf", "vflip", "-f", "rawvideo", "-pix_fmt",
            "bgr24", raw})) {
    std::fprintf(stderr, "bench_h263: ffmpeg could not make the data\n");
    return 1;
  }
  std::printf("bench_h263: %d pictures of %s, quantiser %s, intra every %s\n\n", pictures,
              size.c_str(), q.c_str(), gop.c_str());

  // 1. Display decoding. Both sides read the stream file.
  std::size_t decoded = 0;
  // Reading and splitting the file are inside the timed work, because ffmpeg must read its file
  // too.
  const double ours = seconds([&] {
    const std::vector<Bytes> pics = splitPictures(readFile(stream));
    H263Handle handle = H263DecompressBegin(0);
    // Reset every round, so the count reflects only the last of the three rounds.
    decoded = 0;
    for (const Bytes& p : pics) {
      H263DecodeRecord record;
      record.input = p.data();
      record.inputLength = static_cast<std::uint32_t>(p.size());
      if (H263Decompress(handle, &record) != 0) ++decoded;
    }
    H263DecompressEnd(handle);
  });
  const double ffmpegDecode = seconds([&] {
    run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", stream, "-f", "null", "-"});
  });
  report("Decoding to pictures (mode 312) vs ffmpeg -f null", "H263Decompress 312:", ours,
         "ffmpeg -i stream -f null -:", ffmpegDecode, pictures);
  // Reported rather than treated as an error, so the timing is still printed.
  if (decoded != static_cast<std::size_t>(pictures))
    std::printf("  (only %zu pictures decoded!)\n", decoded);
  // For context: what part of ffmpeg's time is its start (decoding one picture only).
  const double ffmpegStart = seconds([&] {
    run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", stream, "-frames:v", "1", "-f",
         "null", "-"});
  });
  // Subtracts the one-picture run as ffmpeg's fixed start cost. The max keeps the divisor positive
  // when both ffmpeg runs took about the same time.
  std::printf("  ffmpeg with one picture only: %.3f s; without it the ratio would be %.3f\n\n",
              ffmpegStart, ours / std::max(1e-6, ffmpegDecode - ffmpegStart));

  // 2. The needs-previous pass against display decoding, both in process on pictures in memory.
  const std::vector<Bytes> pics = splitPictures(readFile(stream));
  // Counts pictures that decode and do not need the previous picture, which are the places
  // playback could start from.
  std::size_t seekPoints = 0;
  const double pass = seconds([&] {
    H263Handle handle = H263DecompressBegin(0);
    seekPoints = 0;
    for (const Bytes& p : pics) {
      H263DecodeRecord record;
      record.mode = H263_MODE_NEEDS_PREVIOUS;
      record.input = p.data();
      record.inputLength = static_cast<std::uint32_t>(p.size());
      if (H263Decompress(handle, &record) != 0 && record.needsPrevious == 0) ++seekPoints;
    }
    H263DecompressEnd(handle);
  });
  // Runs on the same split pictures in memory as the pass, so neither side pays for file reading.
  const double full = seconds([&] {
    H263Handle handle = H263DecompressBegin(0);
    for (const Bytes& p : pics) {
      H263DecodeRecord record;
      record.input = p.data();
      record.inputLength = static_cast<std::uint32_t>(p.size());
      H263Decompress(handle, &record);
    }
    H263DecompressEnd(handle);
  });
  report("Needs-previous pass (mode 568) vs full decoding (mode 312)", "H263Decompress 568:", pass,
         "H263Decompress 312:", full, pictures);
  // full / pass reads as how many times faster the pass is. For example, 0.8 s against 0.1 s
  // prints "8x".
  std::printf("  pass is %.0fx faster; %zu seek points\n\n", full / pass, seekPoints);

  // 3. Encoding. Both sides read the raw file.
  const std::size_t frameBytes = h263enc::H263Encoder::bgrRowBytes(kWidth) * kHeight;
  // Sums the bytes of every encoded picture in the last round, for comparison with ffmpeg's file
  // size.
  std::size_t written = 0;
  const double encode = seconds([&] {
    std::ifstream in(raw, std::ios::binary);
    h263enc::H263Encoder encoder;
    h263enc::H263Encoder::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = kFrameRate;
    settings.quality = kQuality;
    if (!encoder.open(settings).ok()) return;
    Bytes picture(frameBytes);
    h263enc::H263Encoder::EncodedPicture out;
    written = 0;
    // Stops after the requested number of pictures or at the first short read of the raw file.
    for (int i = 0; i < pictures && in.read(reinterpret_cast<char*>(picture.data()),
                                            static_cast<std::streamsize>(frameBytes));
         ++i) {
      // The timestamp is in milliseconds at 15 pictures a second. For example, picture 7 gets 7 *
      // 1000 / 15 = 466.
      if (!encoder
               .encodeBgr(picture.data(), picture.size(),
                          static_cast<std::uint32_t>(i * 1000 / kFrameRate), out)
               .ok())
        return;
      written += out.data.size();
    }
  });
  // A raw input has no header, so the pixel format, size and rate must be given before -i.
  const double ffmpegEncode = seconds([&] {
    run({"ffmpeg",
         "-hide_banner",
         "-loglevel",
         "error",
         "-y",
         "-f",
         "rawvideo",
         "-pix_fmt",
         "bgr24",
         "-s",
         size,
         "-r",
         std::to_string(kFrameRate),
         "-i",
         raw,
         "-c:v",
         "h263p",
         "-q:v",
         q,
         "-g",
         gop,
         "-f",
         "h263",
         (folder / "ffmpeg-out.h263").string()});
  });
  report("Encoding BGR pictures vs ffmpeg -c:v h263p on the same raw frames",
         "H263Encoder::encodeBgr:", encode, "ffmpeg -f rawvideo ... -c:v h263p:", ffmpegEncode,
         pictures);
  std::printf("  our stream %zu bytes, ffmpeg's %ju bytes\n", written,
              static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "ffmpeg-out.h263")));
  // Removes the per-process folder with the generated stream, the raw frames and ffmpeg's output.
  std::filesystem::remove_all(folder);
  return 0;
}
