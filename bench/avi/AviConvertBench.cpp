// Times the AVI converter on a one-minute 352x288 AVI with sound against the ffmpeg command line
// transcoding the same file to H.263 and GSM 6.10 at the same quantiser, and prints the ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "h263enc/H263Encoder.h"
#include "ovavicvt/AviConverter.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using benchsupport::BestSeconds;
using benchsupport::RunProgram;

}  // namespace

int main(int argc, char** argv) {
  // The first argument, if given, is the run count, at least 1; the default is 3.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int quality = 70;
  // The scratch folder under the build tree keeps the generated input from one benchmark run to
  // the next.
  fs::path dir = fs::path(CORVANA_BINARY_DIR) / "bench-scratch" / "avi";
  fs::create_directories(dir);
  std::string avi = (dir / "minute_352x288_15fps_pcm22050.avi").string();
  // The input is made once, from a 60-second test pattern at 15 frames per second and a 440 Hz
  // tone, as MJPEG video with mono 16-bit PCM sound. It is reused afterwards, so the timed runs
  // never include making it.
  if (!fs::exists(avi) && !RunProgram({"ffmpeg",
                                       "-nostdin",
                                       "-loglevel",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=352x288:rate=15:duration=60",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=440:sample_rate=22050:duration=60",
                                       "-c:v",
                                       "mjpeg",
                                       "-q:v",
                                       "4",
                                       "-c:a",
                                       "pcm_s16le",
                                       "-ac",
                                       "1",
                                       avi})) {
    std::fprintf(stderr, "bench_avi_convert: ffmpeg could not make the input AVI\n");
    return 1;
  }
  std::string stub = std::string(CORVANA_PANEL_DIR) + "/_VExtract.exe";
  std::string ours = (dir / "ours.exe").string();
  std::string theirs = (dir / "ffmpeg.avi").string();
  // The encoder's own mapping turns the quality into the quantiser that is passed to ffmpeg, so
  // both sides encode at the same quantiser.
  std::string q = std::to_string(h263enc::H263Encoder::quantiserForQuality(quality));

  ovavicvt::AviConverter converter(QString::fromStdString(stub));
  // A failed conversion prints its error, and the lambda's result goes back to BestSeconds.
  double oursSeconds = BestSeconds(runs, [&] {
    auto status = converter.convert(QString::fromStdString(avi), QString::fromStdString(ours),
                                    quality, nullptr);
    if (!status) std::fprintf(stderr, "convert: %s\n", status.error().toStdString().c_str());
    return status.ok();
  });
  // ffmpeg's GSM encoder takes 8000 Hz only; the message's sound is 11025 Hz.
  double ffmpegSeconds = BestSeconds(runs, [&] {
    return RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", avi, "-c:v", "h263",
                       "-q:v", q, "-c:a", "libgsm_ms", "-ar", "8000", "-ac", "1", theirs});
  });
  // A negative time from either side is taken as a failed run.
  if (oursSeconds < 0 || ffmpegSeconds < 0) {
    std::fprintf(stderr, "bench_avi_convert: a conversion failed\n");
    return 1;
  }
  std::printf("AviConvertExe, 60 s 352x288 MJPEG + PCM, quality %d (quantiser %s), best of %d\n",
              quality, q.c_str(), runs);
  // The output sizes are printed beside the times, so a speed difference can be weighed against
  // any size difference.
  std::printf("  ours:   %.3f s (%ju bytes)\n", oursSeconds, uintmax_t(fs::file_size(ours)));
  std::printf("  ffmpeg: %.3f s (%ju bytes)\n", ffmpegSeconds, uintmax_t(fs::file_size(theirs)));
  // A ratio above 1 means our converter was slower than ffmpeg.
  std::printf("  ratio ours/ffmpeg: %.2f (target <= 1.30)\n", oursSeconds / ffmpegSeconds);
  return 0;
}
