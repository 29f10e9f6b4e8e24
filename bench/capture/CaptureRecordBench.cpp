// Times compressed recording at 640x480 from the test-pattern camera: the recorder writing
// ovAviFile.dat (H.263+ pictures in frame records) against the ffmpeg command line encoding the
// same pictures to H.263+ at the same quantiser. Prints the ratio and the real-time factor at
// 30 pictures per second, with and without drawing the pattern.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "h263enc/H263Encoder.h"
#include "ovvideo/BitmapInfo.h"
#include "ovvideo/CompressedRecorder.h"
#include "ovvideo/TestPatternCamera.h"

// Passed to posix_spawnp so ffmpeg runs with this process's environment unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// CPU seconds (user + system) of the last child run.
double childCpuSeconds = 0;

// Spawns argv[0], looked up on PATH, with stdin from /dev/null. It waits with wait4 so the child's
// resource usage comes back, and stores that usage in childCpuSeconds. It returns true only when
// the child exited normally with status 0.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers. The strings live in the caller's vector for the
  // whole call, so the pointers stay valid.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 runs only if the spawn succeeded. If it is skipped or fails, usage stays zeroed and
  // childCpuSeconds becomes 0.
  const bool ok = rc == 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  // User plus system time. Microsecond parts may sum past one second, which still adds correctly:
  // 1 s 700000 us plus 0 s 500000 us gives 1 + 1.2 = 2.2.
  childCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return ok;
}

// CPU time of the whole process across all its threads, so work the recorder does on other threads
// is counted too.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Best wall-clock and best CPU seconds of several runs (CPU time is what counts on a busy
// machine; for a child process it is the child's own).
struct Timing {
  // Starts huge so the first run's figure always replaces it.
  double wall = 1e30;
  double cpu = 1e30;
};

// Runs f `runs` times and keeps the smallest wall and the smallest CPU time independently, so the
// two may come from different runs. With child set, the CPU figure is the one run() left in
// childCpuSeconds. Any failed run makes the whole result {-1, -1}, which main detects through wall
// < 0.
template <typename F>
Timing best(int runs, bool child, F f) {
  Timing t;
  for (int i = 0; i < runs; ++i) {
    const double cpu0 = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!f()) return Timing{-1, -1};
    t.wall = std::min(
        t.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    t.cpu = std::min(t.cpu, child ? childCpuSeconds : processCpuSeconds() - cpu0);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives atoi 0, which is raised to 1 run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  constexpr int kWidth = 640, kHeight = 480, kRate = 30, kPictures = 150, kQuality = 60;
  const fs::path dir = fs::path(CORVANA_BINARY_DIR) / "bench-scratch" / "capture";
  fs::create_directories(dir);

  // The same pictures for both: bottom-up bits for the recorder, a top-down raw file for ffmpeg.
  const std::size_t dibBytes = ovvideo::DibRowBytes(kWidth) * kHeight;
  std::vector<std::vector<uint8_t>> dibs;
  const std::string raw = (dir / "pattern_640x480_bgr24.raw").string();
  {
    std::ofstream out(raw, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kPictures; ++i) {
      // Time in whole milliseconds, truncated: picture 1 is at 33 ms, picture 2 at 66 ms, picture
      // 149 at 4966 ms.
      const QImage picture =
          ovvideo::TestPatternCamera::pattern(QSize(kWidth, kHeight), uint32_t(i) * 1000 / kRate);
      for (int y = 0; y < kHeight; ++y) {
        // Writes exactly 640 * 3 = 1920 bytes per row, leaving out any padding QImage keeps at the
        // end of a scanline. The raw file is then a packed 640x480 bgr24 stream, as ffmpeg's
        // rawvideo input reads it.
        out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), kWidth * 3);
      }
      dibs.emplace_back(dibBytes);
      ovvideo::ImageToDib(picture, dibs.back().data());
    }
    // Checked once after all writes, since a failed write leaves the stream in a failed state.
    if (!out) {
      std::fprintf(stderr, "bench_capture_record: cannot write %s\n", raw.c_str());
      return 1;
    }
  }

  const QString folder = QString::fromStdString(dir.string());
  // With drawPattern false only the recorder is timed, fed from the prebuilt pictures. With true
  // each picture is drawn again and converted first, so drawing is counted as well.
  auto record = [&](bool drawPattern) {
    ovvideo::CompressedRecorder recorder;
    ovvideo::CompressedRecorder::Settings settings;
    settings.folder = folder;
    settings.size = QSize(kWidth, kHeight);
    settings.frameRate = kRate;
    settings.quality = kQuality;
    settings.audio = false;
    if (!recorder.start(settings)) return false;
    std::vector<uint8_t> bits(dibBytes);
    for (int i = 0; i < kPictures; ++i) {
      const uint32_t timeMs = uint32_t(i) * 1000 / kRate;
      const uint8_t* data = dibs[std::size_t(i)].data();
      if (drawPattern) {
        ovvideo::ImageToDib(ovvideo::TestPatternCamera::pattern(QSize(kWidth, kHeight), timeMs),
                            bits.data());
        data = bits.data();
      }
      uint32_t compressed = 0;
      // The compressed size reported through the last argument is not used here.
      if (!recorder.addPicture(data, dibBytes, timeMs, compressed)) return false;
    }
    return recorder.finish().ok();
  };

  const Timing ours = best(runs, false, [&] { return record(false); });
  // Read right after the plain runs, because the pattern runs write the same file again.
  const auto oursBytes = fs::file_size(dir / ovvideo::CompressedRecorder::kVideoFile);
  const Timing withPattern = best(runs, false, [&] { return record(true); });
  // ffmpeg gets the quantiser that the recorder's quality maps to, and through -g the same intra
  // interval. It also runs single-threaded, so both sides encode on one core.
  const std::string q = std::to_string(h263enc::H263Encoder::quantiserForQuality(kQuality));
  const std::string theirs = (dir / "ffmpeg.h263").string();
  const Timing ffmpeg = best(runs, true, [&] {
    return run({"ffmpeg",
                "-nostdin",
                "-loglevel",
                "error",
                "-y",
                "-f",
                "rawvideo",
                "-pix_fmt",
                "bgr24",
                "-s",
                "640x480",
                "-r",
                std::to_string(kRate),
                "-i",
                raw,
                "-c:v",
                "h263p",
                "-q:v",
                q,
                "-g",
                std::to_string(h263enc::H263Encoder::intraInterval(kRate)),
                "-threads",
                "1",
                "-f",
                "h263",
                theirs});
  });
  // A negative wall time is best()'s failure marker.
  if (ours.wall < 0 || withPattern.wall < 0 || ffmpeg.wall < 0) {
    std::fprintf(stderr, "bench_capture_record: a recording or the ffmpeg run failed\n");
    return 1;
  }
  // 150 pictures at 30 per second is 5 s of video. A CPU time of 0.5 s would give a real-time
  // factor of 10x.
  const double seconds = double(kPictures) / kRate;
  std::printf(
      "Compressed recording, %d pictures 640x480 test pattern (%.0f s at %d/s), quality %d "
      "(quantiser %s), best of %d\n",
      kPictures, seconds, kRate, kQuality, q.c_str(), runs);
  std::printf("                             wall s   cpu s\n");
  std::printf("  ours (recorder):          %7.3f %7.3f  (%ju bytes)\n", ours.wall, ours.cpu,
              uintmax_t(oursBytes));
  std::printf("  ours (pattern + recorder): %7.3f %7.3f\n", withPattern.wall, withPattern.cpu);
  std::printf("  ffmpeg h263p:             %7.3f %7.3f  (%ju bytes)\n", ffmpeg.wall, ffmpeg.cpu,
              uintmax_t(fs::file_size(theirs)));
  std::printf("  ratio ours/ffmpeg: wall %.2f, cpu %.2f (target <= 1.20)\n",
              ours.wall / ffmpeg.wall, ours.cpu / ffmpeg.cpu);
  std::printf(
      "  real-time factor at %d/s (cpu): recorder %.1fx, with pattern %.1fx; wall: %.1fx, %.1fx "
      "(target >= 10x)\n",
      kRate, seconds / ours.cpu, seconds / withPattern.cpu, seconds / ours.wall,
      seconds / withPattern.wall);
  return 0;
}
