// bench_gsm610 [SECONDS]: speed of our GSM 6.10 WAV files against sox on the same sound (default
// 120 s of a swept tone at 11025 Hz), in the same run, best of three for each side:
//  1. encoding 16-bit samples into a 48-byte-header GSM WAV file vs `sox in.wav -e gsm-full-rate`;
//  2. reading and decoding that file vs `sox gsm.wav -t raw out.raw`.
// A ratio above 1 means we take longer than sox.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "gsm610/Gsm610.h"
#include "platform/LittleEndian.h"

// The process's own environment, passed unchanged to every spawned sox.
extern char** environ;

namespace {

// The sample rate of the tone, written into the PCM header and passed to the GSM writer. The
// default 120 s at this rate is 1,323,000 samples.
constexpr uint32_t kRate = 11025;

// Spawns argv[0], looked up on PATH, with no shell and with this process's standard streams, then
// waits for it. It returns true only when the spawn worked and the child exited normally with
// status 0, so a death by signal counts as failure.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The const_cast only fits posix_spawnp's argument type; the pointers stay valid because argv
  // outlives the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the best wall time of three calls, or -1 as soon as one call returns false; timings
// already taken are then dropped.
double seconds(const std::function<bool()>& work) {
  // Starts high so that the first round always becomes the best.
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A 16-bit mono PCM WAV file of the samples.
bool writePcmWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto put32 = [&](uint32_t v) {
    uint8_t field[4];
    platform::PutLe32(field, v);
    out.write(reinterpret_cast<const char*>(field), 4);
  };
  auto put16 = [&](uint16_t v) {
    uint8_t field[2];
    platform::PutLe16(field, v);
    out.write(reinterpret_cast<const char*>(field), 2);
  };
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size counts what follows this field: 4 bytes for "WAVE", 8+16 for the fmt chunk, 8
  // for the data header, so 36 plus the samples.
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  // A 16-byte fmt chunk: format 1 (PCM), 1 channel, the rate, a byte rate of rate*2 and block
  // align 2 (one 2-byte sample per frame), and 16 bits.
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  // The samples go out in host byte order, while PutLe writes the header fields little-endian
  // explicitly.
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  // False if any write failed, because the stream's fail state stays set once raised.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric or non-positive argument gives 1 s through max; for example "0" becomes 1.
  const int length = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  // The pid in the folder name keeps runs that happen at the same time apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_gsm610_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pcm = (dir / "in.wav").string();
  const std::string ours = (dir / "ours.wav").string();
  const std::string theirs = (dir / "sox.wav").string();
  const std::string raw = (dir / "sox.raw").string();

  std::vector<int16_t> samples(static_cast<size_t>(length) * kRate);
  for (size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // The frequency sweeps linearly from 200 to 2000 Hz over each 4 s, then jumps back. For
    // example, t=2 gives 200+1800*0.5 = 1100 Hz.
    const double hz = 200 + 1800 * std::fmod(t, 4.0) / 4.0;
    samples[n] = static_cast<int16_t>(std::lround(9000 * std::sin(2 * std::numbers::pi * hz * t)));
  }
  if (!writePcmWav(pcm, samples)) {
    std::fprintf(stderr, "cannot write %s\n", pcm.c_str());
    return 1;
  }

  const double encodeOurs = seconds([&] {
    return gsm610::Gsm610Wav::writeFile(QString::fromStdString(ours), samples.data(),
                                        samples.size(), kRate);
  });
  const double encodeSox = seconds([&] {
    return run({"sox", pcm, "-e", "gsm-full-rate", theirs});
  });
  std::vector<int16_t> decoded;
  uint32_t rate = 0;
  const double decodeOurs = seconds(
      [&] { return gsm610::Gsm610Wav::readFile(QString::fromStdString(ours), decoded, rate); });
  // sox decodes our file, not its own, so both decoders read the same bytes.
  const double decodeSox = seconds([&] {
    return run({"sox", ours, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw});
  });
  // The folder is removed before the failure check, so a failed step still cleans up.
  std::filesystem::remove_all(dir);
  if (encodeOurs < 0 || encodeSox < 0 || decodeOurs < 0 || decodeSox < 0) {
    std::fprintf(stderr, "a step failed (is sox installed?)\n");
    return 1;
  }
  std::printf("GSM 6.10, %d s at %u Hz (best of 3)\n", length, kRate);
  std::printf("encode: ours %.3f s, sox %.3f s, ratio %.2f\n", encodeOurs, encodeSox,
              encodeOurs / encodeSox);
  std::printf("decode: ours %.3f s, sox %.3f s, ratio %.2f\n", decodeOurs, decodeSox,
              decodeOurs / decodeSox);
  return 0;
}
