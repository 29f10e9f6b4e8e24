// CPU per captured 640x480 picture from an MJPEG webcam: the capture library's V4L2 path
// (memory-mapped buffers, MJPEG decoding and conversion to BGR) against the ffmpeg command line
// reading the same emulated camera (`-f v4l2 -input_format mjpeg`) and converting to the same
// picture (`-pix_fmt bgr24 -s 640x480 -f null`). The emulated camera (tests/support/fakeuvc,
// profile hd) runs on its own clock and has its pictures encoded in advance, so both sides pay
// the same small cost for it. The start-up of each side is taken out by capturing two lengths.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ovvideo/V4l2Camera.h"
#include "support/Figures.h"

extern char** environ;

namespace {

constexpr int kShort = 30;
constexpr int kLong = 330;

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds of ffmpeg taking `pictures` pictures; negative on failure.
double ffmpegCpu(int pictures) {
  const std::string count = std::to_string(pictures);
  std::vector<std::string> argv{"ffmpeg",
                                "-nostdin",
                                "-loglevel",
                                "error",
                                "-f",
                                "v4l2",
                                "-input_format",
                                "mjpeg",
                                "-video_size",
                                "640x480",
                                "-framerate",
                                "30",
                                "-i",
                                "/dev/video0",
                                "-frames:v",
                                count,
                                "-pix_fmt",
                                "bgr24",
                                "-s",
                                "640x480",
                                "-f",
                                "null",
                                "-"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process while the capture library takes `pictures` pictures.
double libraryCpu(int pictures) {
  auto camera = ovvideo::V4l2Camera::open(QStringLiteral("/dev/video0"));
  if (!camera) return -1;
  camera->preferSizeClass(6);
  camera->setFrameRate(30);
  if (camera->captureSize() != QSize(640, 480)) return -1;
  std::mutex lock;
  std::condition_variable done;
  int seen = 0;
  camera->setPictureListener([&](const QImage&, int64_t) {
    std::lock_guard<std::mutex> guard(lock);
    if (++seen >= pictures) done.notify_all();
  });
  const double start = processCpuSeconds();
  if (!camera->start()) return -1;
  {
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [&] { return seen >= pictures; });
  }
  camera->stop();
  return processCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  // The emulated camera is preloaded: the benchmark starts itself again with it.
  if (!getenv("CORVANA_FAKE_UVC")) {
    const std::string preload = CORVANA_FAKE_UVC_PRELOAD;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("CORVANA_FAKE_UVC", "hd", 1);
    setenv("CORVANA_FAKE_UVC_CLOCK", "virtual", 1);
    execv("/proc/self/exe", argv);
    perror("execv");
    return 1;
  }
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    const double a = libraryCpu(kShort), b = libraryCpu(kLong);
    const double c = ffmpegCpu(kShort), d = ffmpegCpu(kLong);
    if (a < 0 || b < 0 || c < 0 || d < 0) {
      fprintf(stderr, "capture failed (library %g %g, ffmpeg %g %g)\n", a, b, c, d);
      return 1;
    }
    ours.push_back((b - a) / (kLong - kShort));
    theirs.push_back((d - c) / (kLong - kShort));
  }
  const double mine = benchsupport::Median(ours), peer = benchsupport::Median(theirs);
  printf(
      "uvc capture 640x480 MJPEG -> BGR: library %.3f ms/picture, ffmpeg -f v4l2 %.3f "
      "ms/picture, ratio %.2fx (goal <= 1.0x)\n",
      mine * 1e3, peer * 1e3, peer > 0 ? mine / peer : 0.0);
  return 0;
}
